/*
 * Runs small scenes of boxes and one cube mesh frame by frame, and checks where bodies end up and
 * which contact and trigger callbacks are heard. The tests place objects, let the scene run, then
 * compare transforms and the event strings gathered by ContactLog. Those lists build up over a
 * test and are not cleared in between, so a later comparison repeats everything the earlier ones
 * saw. The world steps every 0.02 s while a frame lasts 1/60 s, so a wait has to be long enough to
 * contain whole steps.
 */
#include "PhysicsFixture.h"

namespace jm::test {
namespace {

using C = RigidbodyConstraints;

TEST_F(PhysicsTest, FallingBoxComesToRestOnStaticBoxAndSleeps) {
    MakeFloor();
    GameObject* box = MakeBox("box", {0, 2, 0}, {1, 1, 1}, true);
    auto* log = box->AddComponent<ContactLog>();
    auto* body = box->GetComponent<Rigidbody>();

    RunFor(scene, 0.3f);
    EXPECT_LT(box->GetTransform().Position().y, 1.9f) << "gravity pulls it down";
    RunFor(scene, 4.0f);
    const Vector3 p = box->GetTransform().Position();
    // The floor's top face is y = 0 and the box is 1 high, so its centre rests at half its height,
    // 0.5.
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    EXPECT_LT(glm::length(body->Velocity()), 0.01f);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table"})) << "resting contact never flickers";
    EXPECT_GT(log->stays, 100);

    // New gravity reaches sleeping bodies too.
    world.SetGravity({0, 9.81f, 0});
    // Half a second of upward pull lifts the box by about 0.5 * 9.81 * 0.25 = 1.2 m, from 0.5 to
    // roughly 1.7. A body left asleep would stay at 0.5 and never report the exit.
    RunFor(scene, 0.5f);
    EXPECT_GT(box->GetTransform().Position().y, 1.0f);
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table", "Exit:Table"}));
}

TEST_F(PhysicsTest, ContactBeginStayEndReachBothObjectsNamingTheOtherBody) {
    GameObject* floor = MakeFloor("Table");
    auto* floorLog = floor->AddComponent<ContactLog>();
    // The body's collider sits on a child: contacts name the body's object, and reach both the
    // collider's object and the body's.
    GameObject* piece = scene.CreateGameObject("piece");
    piece->SetTag("Player");
    piece->GetTransform().SetPosition({0, 1, 0});
    auto* body = piece->AddComponent<Rigidbody>();
    auto* pieceLog = piece->AddComponent<ContactLog>();
    GameObject* part = MakeBox("part", {0.5f, 1, 0}, {1, 0.5f, 1}, false, &piece->GetTransform());
    auto* partLog = part->AddComponent<ContactLog>();
    // With rotation frozen the part stays level, which is what lets the height and the contact
    // normals below be checked tightly.
    body->SetConstraints(C::FreezeRotation);

    RunFor(scene, 1.5f);
    EXPECT_NEAR(part->GetTransform().Position().y, 0.25f, 0.02f);
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"Enter:Table"}));
    EXPECT_EQ(partLog->events, (std::vector<std::string>{"Enter:Table"}));
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"Enter:Player"}))
        << "the body's tag, not the part's";
    EXPECT_GT(pieceLog->stays, 10);
    EXPECT_GT(floorLog->stays, 10);

    // Contact details, each side seeing the other.
    EXPECT_EQ(floorLog->lastObject, piece);
    EXPECT_EQ(floorLog->lastBody, body);
    EXPECT_EQ(floorLog->lastCollider, part->GetComponent<Collider>());
    // The floor has a collider but no Rigidbody, so the piece's side of the contact carries a null
    // body. The floor's side names the piece's body although the touching collider belongs to the
    // child.
    EXPECT_EQ(pieceLog->lastBody, nullptr);
    EXPECT_EQ(pieceLog->lastCollider, floor->GetComponent<Collider>());
    ASSERT_FALSE(pieceLog->lastContacts.empty());
    for (const ContactPoint& cp : pieceLog->lastContacts) {
        EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f) << "from the floor towards the piece";
        EXPECT_NEAR(cp.point.y, 0.0f, 0.02f);
        // The part is 1 wide and centred on x = 0.5, so its contact points can lie anywhere from x
        // = 0 to x = 1; the tolerance is that half width plus a little slack.
        EXPECT_NEAR(cp.point.x, 0.5f, 0.51f);
        EXPECT_EQ(cp.thisCollider, part->GetComponent<Collider>());
        EXPECT_EQ(cp.otherCollider, floor->GetComponent<Collider>());
    }
    ASSERT_FALSE(floorLog->lastContacts.empty());
    // The same contact told from the floor's side: the normal is reversed and thisCollider and
    // otherCollider change places.
    EXPECT_NEAR(floorLog->lastContacts[0].normal.y, -1.0f, 1e-3f);
    EXPECT_EQ(floorLog->lastContacts[0].thisCollider, floor->GetComponent<Collider>());

    // Lifting the piece by its transform teleports it: both sides see the end.
    piece->GetTransform().SetPosition({0, 3, 0});
    // The velocity is cleared and gravity switched off so that the piece hangs where it was put; a
    // fall during the next frames would break the 1e-3 check on its height.
    body->SetVelocity({0, 0, 0});
    body->SetUseGravity(false);
    // Three frames are 0.05 s, which holds at least two steps of 0.02 s. A single frame of about
    // 0.017 s may pass without a step, and then no exit would have been reported yet.
    RunFrames(scene, 3);
    EXPECT_NEAR(piece->GetTransform().Position().y, 3.0f, 1e-3f);
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"Enter:Table", "Exit:Table"}));
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"Enter:Player", "Exit:Player"}));
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExitToBothSidesAndDoesNotCollide) {
    GameObject* place = MakeBox("place", {0, 0, 0}, {2, 2, 2}, false);
    place->SetTag("Place");
    place->GetComponent<Collider>()->SetIsTrigger(true);
    auto* placeLog = place->AddComponent<ContactLog>();
    GameObject* piece = MakeBox("piece", {-4, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    piece->SetTag("Player");
    // There is no floor in this test, so a dynamic piece would drop away; a kinematic one stays
    // where its transform is set.
    piece->GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto* pieceLog = piece->AddComponent<ContactLog>();

    RunFrames(scene, 3);
    EXPECT_TRUE(placeLog->events.empty());
    piece->GetTransform().SetPosition({0.2f, 0, 0}); // moved in by game code
    RunFrames(scene, 3);
    EXPECT_EQ(placeLog->events, (std::vector<std::string>{"TriggerEnter:Player"}));
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"TriggerEnter:Place"}));
    EXPECT_EQ(placeLog->stays, 0) << "triggers report no stay";
    piece->GetTransform().SetPosition({4, 0, 0});
    RunFrames(scene, 3);
    EXPECT_EQ(placeLog->events, (std::vector<std::string>{"TriggerEnter:Player", "TriggerExit:Player"}));

    // A dynamic body falls straight through a trigger.
    GameObject* falling = MakeBox("falling", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
    falling->SetTag("Falling");
    RunFor(scene, 1.5f);
    // The trigger's bottom face is y = -1 and the falling box is 0.25 from centre to face, so
    // below y = -1.25 it has left the trigger. The limit of -1.5 therefore also implies that the
    // exit is due.
    EXPECT_LT(falling->GetTransform().Position().y, -1.5f);
    EXPECT_EQ(placeLog->events, (std::vector<std::string>{"TriggerEnter:Player", "TriggerExit:Player",
                                                          "TriggerEnter:Falling", "TriggerExit:Falling"}));

    // A trigger that goes inactive while overlapped: the other side hears the exit, then nothing more.
    piece->GetTransform().SetPosition({0, 0, 0});
    RunFrames(scene, 2);
    place->SetActive(false);
    RunFrames(scene, 3);
    // The first pair comes from the earlier visit and the second from this one. Here the exit is
    // caused by the place being deactivated while the piece itself stays still.
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"TriggerEnter:Place", "TriggerExit:Place",
                                                          "TriggerEnter:Place", "TriggerExit:Place"}));
    EXPECT_EQ(placeLog->events.back(), "TriggerEnter:Player") << "an inactive object hears nothing";
}

TEST_F(PhysicsTest, FreezeConstraintsHoldTheirAxes) {
    // One row of the table: the constraints to set, the axes along which the box must still
    // travel, and whether it may turn.
    struct Case {
        C constraints;
        Vector3 movedMask; // 1 where the position must change
        bool rotationMoves;
    };
    const Case cases[] = {
        {C::None, {1, 1, 1}, true},
        {C::FreezePositionX, {0, 1, 1}, true},
        {C::FreezePositionY, {1, 0, 1}, true},
        {C::FreezePositionZ | C::FreezeRotation, {1, 1, 0}, false},
        {C::FreezeRotation, {1, 1, 1}, false},
        {C::FreezeAll, {0, 0, 0}, false},
    };
    std::vector<GameObject*> boxes;
    // The boxes stand 10 apart along x and there is no floor, so none can touch another and only
    // the constraints tell their motions apart.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        GameObject* b =
            MakeBox("box" + std::to_string(i), {10.0f * static_cast<float>(i), 5, 0}, {1, 1, 1}, true);
        auto* rb = b->GetComponent<Rigidbody>();
        rb->SetConstraints(cases[i].constraints);
        rb->SetVelocity({1, 2, 3});
        rb->SetAngularVelocity({1, 2, 3});
        boxes.push_back(b);
    }
    // The duration matters for the y axis, where the upward start speed works against gravity. At
    // 9.81 the shift after 0.5 s is 2 * 0.5 - 9.81 * 0.125, about -0.23, just past the 0.2 limit.
    // After 0.4 s it would be nearly zero, and a free axis would look frozen.
    RunFor(scene, 0.5f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Vector3 start(10.0f * static_cast<float>(i), 5, 0);
        const Vector3 moved = glm::abs(boxes[i]->GetTransform().Position() - start);
        for (int axis = 0; axis < 3; ++axis) {
            if (cases[i].movedMask[axis] > 0)
                EXPECT_GT(moved[axis], 0.2f) << "axis " << axis;
            else
                EXPECT_LT(moved[axis], 1e-5f) << "axis " << axis;
        }
        // The dot product with the identity quaternion is the cosine of half the turned angle. Its
        // absolute value is taken because q and -q are the same rotation, so the result is 0 for
        // an unturned box and grows as it turns.
        const float turned =
            1.0f - std::fabs(glm::dot(boxes[i]->GetTransform().Rotation(), Quaternion(1, 0, 0, 0)));
        if (cases[i].rotationMoves)
            EXPECT_GT(turned, 0.01f);
        else
            EXPECT_LT(turned, 1e-6f);
    }
}

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformPushesAndTouches) {
    MakeFloor("Table");
    GameObject* crate = MakeBox("crate", {0, 0.5f, 0}, {1, 1, 1}, true);
    crate->SetTag("Crate");
    crate->GetComponent<Rigidbody>()->SetConstraints(C::FreezeRotation);
    auto* crateLog = crate->AddComponent<ContactLog>();
    GameObject* pusher = MakeBox("pusher", {-3, 0.5f, 0}, {1, 1, 1}, true);
    pusher->SetTag("Pusher");
    auto* pusherBody = pusher->GetComponent<Rigidbody>();
    pusherBody->SetIsKinematic(true);
    auto* pusherLog = pusher->AddComponent<ContactLog>();
    RunFor(scene, 0.5f);

    // Game code slides the pusher along x, 2 m/s, every frame.
    for (int frame = 0; frame < 90; ++frame) {
        // Ninety frames of 2/60 m add up to 3 m, taking the pusher from x = -3 to 0. Both boxes
        // are 1 wide, so it reaches the crate at x = -1, after 60 frames, and pushes it during the
        // last 30.
        pusher->GetTransform().Translate({2.0f / 60.0f, 0, 0});
        RunFrames(scene, 1);
    }
    EXPECT_NEAR(pusher->GetTransform().Position().x, 0.0f, 1e-3f) << "a kinematic body goes where it is put";
    // Frames of 1/60 s against steps of 0.02 s: a step sees one or two frames' worth of motion.
    EXPECT_GE(pusherBody->Velocity().x, 1.6f);
    // One frame's motion in a step reads as 0.0333 / 0.02 = 1.67 m/s and two frames' motion as
    // 0.0667 / 0.02 = 3.33 m/s, hence the bounds 1.6 and 3.4.
    EXPECT_LE(pusherBody->Velocity().x, 3.4f);
    // The pusher's front face ends at x = 0.5, so a crate pushed without overlap has its centre at
    // 1.0 or beyond; 0.9 leaves room for some penetration.
    EXPECT_GT(crate->GetTransform().Position().x, 0.9f) << "pushed ahead of the pusher";
    // These checks search for one event instead of comparing whole lists, because both boxes also
    // touch the table and the order or repetition of events is not the point here.
    EXPECT_NE(std::find(crateLog->events.begin(), crateLog->events.end(), "Enter:Pusher"),
              crateLog->events.end());
    EXPECT_NE(std::find(pusherLog->events.begin(), pusherLog->events.end(), "Enter:Crate"),
              pusherLog->events.end());
    EXPECT_NE(std::find(pusherLog->events.begin(), pusherLog->events.end(), "Enter:Table"),
              pusherLog->events.end())
        << "kinematic bodies report touching static colliders too";
}

// A placed piece: a kinematic body with a triangle-mesh collider, moved every frame, touched by a
// small kinematic box (the syringe's tip).
TEST_F(PhysicsTest, MovingKinematicTriangleMeshTouchesASmallCollider) {
    auto mesh = std::make_shared<ColliderMeshData>();
    // A closed unit cube, 12 triangles.
    const Vector3 corners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    mesh->positions.assign(std::begin(corners), std::end(corners));
    // Two triangles per face, wound counter-clockwise as seen from outside. For example 0, 2, 1 on
    // the z = -0.5 face gives a normal along -z. Keep that order when editing the list.
    mesh->indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                     3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    GameObject* piece = scene.CreateGameObject("piece");
    piece->SetTag("Player");
    piece->GetTransform().SetPosition({0, 0.5f, 0});
    piece->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* collider = piece->AddComponent<MeshCollider>();
    collider->SetMesh(mesh);
    auto* pieceLog = piece->AddComponent<ContactLog>();

    GameObject* tip = MakeBox("tip", {0, 2, 0}, {0.05f, 0.05f, 0.05f}, true);
    tip->SetTag("Syringe");
    tip->GetComponent<Rigidbody>()->SetIsKinematic(true);

    int stayFrames = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // The piece drifts along x while the tip sits on its top face.
        piece->GetTransform().SetPosition({0.004f * static_cast<float>(frame), 0.5f, 0});
        // The tip is 0.05 high, so at y = 1.02 its bottom is at 0.995, slightly inside the piece's
        // top face at 1.0. During those 60 frames the piece drifts from x = 0.12 to 0.356, less
        // than its half width of 0.5, so the tip stays over the face throughout.
        tip->GetTransform().SetPosition({0, frame < 30 ? 2.0f : (frame < 90 ? 1.02f : 2.0f), 0});
        const int before = pieceLog->stays;
        RunFrames(scene, 1);
        // Counts frames that brought a stay. Steps are longer than frames, so about one frame in
        // six has no step: 60 frames of touching hold some 50 steps, and more than 30 shows a
        // lasting contact.
        if (pieceLog->stays > before) ++stayFrames;
    }
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"Enter:Syringe", "Exit:Syringe"}));
    EXPECT_GT(stayFrames, 30);
}

// Kinematic colliders that keep still (placed pieces) sleep after two steps, which spares working
// out their pairs with static colliders every step; nothing a game sees changes: their resting
// contacts keep reporting, a falling body lands on them, a moving one still meets them, and moving
// them wakes them.
TEST_F(PhysicsTest, KinematicCollidersThatKeepStillSleepAndKeepTheirContacts) {
    MakeFloor("Table");
    GameObject* piece = MakeBox("piece", {0, 0.5f, 0}, {1, 1, 1}, true);
    piece->SetTag("Player");
    piece->GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto* pieceLog = piece->AddComponent<ContactLog>();
    RunFor(scene, 0.5f);
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"Enter:Table"}));
    const int restingStays = pieceLog->stays;
    RunFor(scene, 0.5f);
    // Half a second holds 25 steps, so at least 20 new stays means about one report per step, with
    // a small margin for how steps fall on frames.
    EXPECT_GE(pieceLog->stays - restingStays, 20) << "a resting contact keeps reporting while it sleeps";

    GameObject* crate = MakeBox("crate", {0.1f, 2.5f, 0}, {0.5f, 0.5f, 0.5f}, true);
    crate->SetTag("Crate");
    crate->GetComponent<Rigidbody>()->SetConstraints(C::FreezeRotation);
    RunFor(scene, 1.5f);
    // The piece's top is at y = 1.0 and the crate is 0.25 from centre to face, which puts its
    // resting centre at 1.25.
    EXPECT_NEAR(crate->GetTransform().Position().y, 1.25f, 0.05f) << "the crate lands on the still piece";

    GameObject* tip = MakeBox("tip", {0.3f, 3.0f, 0.3f}, {0.05f, 0.2f, 0.05f}, true);
    tip->SetTag("Syringe");
    tip->GetComponent<Rigidbody>()->SetIsKinematic(true);
    RunFor(scene, 0.2f);
    // The tip is 0.2 high, so its bottom goes to 0.95, inside the piece. It spans z from 0.275 to
    // 0.325 while the crate ends at z = 0.25, so it meets the piece without touching the crate.
    tip->GetTransform().SetPosition({0.3f, 1.05f, 0.3f});
    RunFor(scene, 0.2f);
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"Enter:Table", "Enter:Crate", "Enter:Syringe"}))
        << "a kinematic tip put onto the sleeping piece touches it";

    // The piece moves away from under the crate: it wakes, and the crate falls to the table.
    piece->GetTransform().SetPosition({3.0f, 0.5f, 0});
    RunFor(scene, 1.5f);
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.25f, 0.05f);
    // No Exit:Table appears: the piece moves sideways at the same height, still on the 20 m wide
    // floor, so that contact carries on across the jump.
    EXPECT_EQ(pieceLog->events, (std::vector<std::string>{"Enter:Table", "Enter:Crate", "Enter:Syringe",
                                                          "Exit:Crate", "Exit:Syringe"}));
}

TEST_F(PhysicsTest, IgnoredLayersPassThroughEachOther) {
    MakeFloor()->SetLayer(9);
    GameObject* box = MakeBox("box", {0, 1, 0}, {1, 1, 1}, true);
    box->SetLayer(8);
    auto* log = box->AddComponent<ContactLog>();
    RunFor(scene, 1.5f);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);

    // The layer table is reached through static functions of Physics, not through this world, so
    // it would outlast the test; the fixture resets it before and after each one.
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    EXPECT_EQ(Physics::LayerCollisionMask(8) & Physics::LayerBit(9), 0u);
    RunFor(scene, 1.0f);
    EXPECT_LT(box->GetTransform().Position().y, -1.0f) << "the floor no longer holds it";
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table", "Exit:Table"}));

    // Colliding again from a fresh start; and moving the box to another layer at run time.
    Physics::IgnoreLayerCollision(8, 9, false);
    box->GetTransform().SetPosition({0, 1, 0});
    // The box has been falling for about a second. Without clearing its speed it would hit the
    // floor at that speed instead of dropping from rest.
    box->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    RunFor(scene, 1.5f);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);
    Physics::IgnoreLayerCollision(10, 9);
    // Layer 10 already ignores layer 9, so changing the layer of a resting box must end its
    // support at once; no other property of the box is touched.
    box->SetLayer(10);
    RunFor(scene, 1.0f);
    EXPECT_LT(box->GetTransform().Position().y, -1.0f);
}

TEST_F(PhysicsTest, DeactivatedOrDestroyedObjectsLeaveTheWorld) {
    GameObject* floor = MakeFloor("Table");
    auto* floorLog = floor->AddComponent<ContactLog>();
    GameObject* a = MakeBox("a", {0, 0.5f, 0}, {1, 1, 1}, true);
    a->SetTag("A");
    GameObject* b = MakeBox("b", {3, 0.5f, 0}, {1, 1, 1}, true);
    b->SetTag("B");
    auto* bLog = b->AddComponent<ContactLog>();
    RunFor(scene, 0.5f);
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"Enter:A", "Enter:B"}));

    // Destroyed while touching: nobody hears about it again, and nothing dangles.
    Destroy(a);
    // Destroying a sends the floor no Exit:A, unlike disabling a collider below, which does report
    // an exit to both sides.
    RunFor(scene, 0.5f);
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"Enter:A", "Enter:B"}));

    // A disabled collider lets go: the body falls and both sides hear the end.
    b->GetComponent<Collider>()->SetEnabled(false);
    RunFor(scene, 0.5f);
    EXPECT_LT(b->GetTransform().Position().y, -0.2f);
    EXPECT_EQ(floorLog->events, (std::vector<std::string>{"Enter:A", "Enter:B", "Exit:B"}));
    EXPECT_EQ(bLog->events, (std::vector<std::string>{"Enter:Table", "Exit:Table"}));

    // An inactive floor holds nothing.
    b->GetComponent<Collider>()->SetEnabled(true);
    b->GetTransform().SetPosition({3, 0.5f, 0});
    // The box fell while its collider was off, so both its place and its speed are restored before
    // it can rest on the floor again.
    b->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    RunFor(scene, 0.5f);
    EXPECT_NEAR(b->GetTransform().Position().y, 0.5f, 0.02f);
    floor->SetActive(false);
    RunFor(scene, 0.5f);
    EXPECT_LT(b->GetTransform().Position().y, -0.2f);
    EXPECT_EQ(bLog->events.back(), "Exit:Table");
}

TEST_F(PhysicsTest, KinematicSwitchRoundTripKeepsTheContactAndFallsAgain) {
    MakeFloor("Table");
    GameObject* piece = MakeBox("piece", {0, 0.05f + 0.5f, 0}, {1, 1, 1}, true);
    auto* body = piece->GetComponent<Rigidbody>();
    auto* log = piece->AddComponent<ContactLog>();
    RunFor(scene, 0.5f);

    // Pressed: lifted and frozen; released: falls back and lands again.
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetConstraints(C::FreezeAll);
    // The position is set after FreezeAll and still takes effect: constraints hold back simulated
    // motion, not a write to the transform. At y = 0.8 the bottom face is 0.3 above the table,
    // which ends the first contact.
    piece->GetTransform().SetPosition({1, 0.8f, 0});
    RunFor(scene, 0.5f);
    EXPECT_NEAR(piece->GetTransform().Position().y, 0.8f, 1e-5f);
    body->SetUseGravity(true);
    body->SetIsKinematic(false);
    // Replaces FreezeAll, which would otherwise keep the piece hanging at 0.8 even with gravity
    // back on and the body dynamic again.
    body->SetConstraints(C::FreezeRotation);
    RunFor(scene, 1.0f);
    EXPECT_NEAR(piece->GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(piece->GetTransform().Position().x, 1.0f, 1e-3f);
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table", "Exit:Table", "Enter:Table"}));
}

TEST_F(PhysicsTest, VelocityAndDrag) {
    GameObject* free = MakeBox("free", {0, 0, 0}, {1, 1, 1}, true);
    GameObject* damped = MakeBox("damped", {0, 0, 5}, {1, 1, 1}, true);
    for (GameObject* g : {free, damped}) {
        g->GetComponent<Rigidbody>()->SetUseGravity(false);
        g->GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
    }
    damped->GetComponent<Rigidbody>()->SetDrag(1.0f);
    RunFor(scene, 1.0f);
    // One step covers 0.02 m, so the tolerance of 0.03 allows for one step more or less in the
    // measured second.
    EXPECT_NEAR(free->GetTransform().Position().x, 1.0f, 0.03f);
    EXPECT_NEAR(free->GetComponent<Rigidbody>()->Velocity().x, 1.0f, 1e-4f);
    // Each 0.02 s step divides the velocity by 1.02: after 50 steps about 0.37.
    EXPECT_NEAR(damped->GetComponent<Rigidbody>()->Velocity().x, std::pow(1.0f / 1.02f, 50.0f), 0.03f);
    // Adding up 0.02 / 1.02^k over 50 steps gives about 0.63 m, against 1 m for the undamped box.
    EXPECT_LT(damped->GetTransform().Position().x, 0.7f);
}

TEST_F(PhysicsTest, WorldCreatedAfterTheObjectsPicksThemUp) {
    // A separate scene is needed because the fixture's world is already attached to its own scene
    // before any object exists.
    Scene other;
    GameObject* floor = other.CreateGameObject("floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    GameObject* box = other.CreateGameObject("box");
    box->GetTransform().SetPosition({0, 1, 0});
    box->AddComponent<BoxCollider>();
    box->AddComponent<Rigidbody>();
    {
        // The inner block limits the world's life: it is built after the colliders and body exist,
        // and destroyed at the closing brace while the scene lives on, so that the lookup
        // afterwards can be checked for null.
        PhysicsWorld late(other);
        EXPECT_EQ(PhysicsWorld::Of(other), &late);
        RunFor(other, 1.5f);
        EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);
    }
    EXPECT_EQ(PhysicsWorld::Of(other), nullptr);
    RunFor(other, 0.5f); // no world: nothing moves, nothing breaks
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f);
}

} // namespace
} // namespace jm::test
