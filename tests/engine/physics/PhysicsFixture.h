#pragma once
// Scene + physics world with helpers to build boxes and record callbacks.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm::test {

// Records contact and trigger callbacks as "Enter:<other tag>", "Exit:<tag>", "TriggerEnter:<tag>"...
// (stays are counted, not listed).
struct ContactLog : Component {
    std::vector<std::string> events;
    int stays = 0;
    std::vector<ContactPoint> lastContacts;
    Collider* lastCollider = nullptr;
    Rigidbody* lastBody = nullptr;
    GameObject* lastObject = nullptr;

    void Keep(const Collision& c) {
        lastContacts.assign(c.contacts.begin(), c.contacts.end());
        lastCollider = c.collider;
        lastBody = c.rigidbody;
        lastObject = c.gameObject;
    }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("Enter:" + c.gameObject->Tag());
        Keep(c);
    }
    void OnCollisionStay(const Collision& c) override {
        ++stays;
        Keep(c);
    }
    void OnCollisionExit(const Collision& c) override {
        events.push_back("Exit:" + c.gameObject->Tag());
        EXPECT_TRUE(c.contacts.empty());
    }
    void OnTriggerEnter(Collider& other) override {
        events.push_back("TriggerEnter:" + other.GetGameObject().Tag());
    }
    void OnTriggerExit(Collider& other) override {
        events.push_back("TriggerExit:" + other.GetGameObject().Tag());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { Physics::ResetLayerCollisions(); }
    void TearDown() override { Physics::ResetLayerCollisions(); }

    // A box collider object; with `body` it gets a Rigidbody too.
    GameObject* MakeBox(const std::string& name, const Vector3& position, const Vector3& size, bool body,
                        Transform* parent = nullptr) {
        GameObject* go = scene.CreateGameObject(name, parent);
        go->GetTransform().SetPosition(position);
        go->AddComponent<BoxCollider>()->SetSize(size);
        if (body) go->AddComponent<Rigidbody>();
        return go;
    }
    // A static floor whose top face is y = 0.
    GameObject* MakeFloor(const std::string& tag = "Table") {
        GameObject* floor = MakeBox("floor", {0, -0.5f, 0}, {20, 1, 20}, false);
        floor->SetTag(tag);
        return floor;
    }

    Scene scene;
    PhysicsWorld world{scene}; // destroyed before the scene
};

} // namespace jm::test
