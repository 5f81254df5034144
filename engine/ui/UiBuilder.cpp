/*
 * Builds scene objects from a tree of widget descriptions and hands back a view that finds them by
 * name. Build and Instantiate choose the description, or return a view that carries an error;
 * BuildTree does the work with a TreeBuilder. Make creates objects and components parent first,
 * then Link joins widgets that name one another, which needs the whole tree to exist. Lookup
 * mistakes are not thrown: Find and Fail keep the first one as text with file and line.
 */
#include "engine/ui/UiBuilder.h"

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ShrinkToParent.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/WidePlacement.h"

namespace jm {

// Null for an unknown name, with no error recorded, so it suits widgets that may be missing.
GameObject* UiView::TryObject(std::string_view name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second.object;
}

// Like TryObject, but a missing name is an error. The first one is kept; having no widget to point
// at, it gives the line of the tree's root.
GameObject* UiView::Find(std::string_view name, const char* wanted) {
    auto it = named_.find(name);
    if (it != named_.end()) return it->second.object;
    if (error_.empty())
        error_ = fileName_ + ":" + std::to_string(rootLine_) + ": the code binds " + wanted + " named \"" +
                 std::string(name) + "\", and this tree has no widget of that name";
    return nullptr;
}

// For a name that exists but is not what the code wants: gives the widget's own line and type,
// falling back to the root's line and "?" for an unknown name. Does nothing once an error is held.
void UiView::Fail(std::string_view name, const char* wanted) {
    if (!error_.empty()) return;
    auto it = named_.find(name);
    const int line = it == named_.end() ? rootLine_ : it->second.line;
    const std::string is = it == named_.end() ? "?" : ToString(it->second.type);
    const char* article = is == "image" ? "an " : "a ";
    error_ = fileName_ + ":" + std::to_string(line) + ": \"" + std::string(name) + "\" is " + article + is +
             "; the code binds it as " + wanted;
}

namespace {

// Serves one tree: Make once on the root, then Link. Holds pointers into the description, which
// must stay in place until both are done.
class TreeBuilder {
public:
    explicit TreeBuilder(Scene& scene) : scene_(scene) {}

    struct Built {
        GameObject* object;
        const UiWidgetDesc* desc;
    };

    // Creates the widget with its components, then its children by recursion, and returns its
    // rectangle. References to other widgets wait for Link.
    RectTransform* Make(const UiWidgetDesc& w, RectTransform* parent) {
        RectTransform* rt = CreateUiObject(scene_, w.name.empty() ? ToString(w.type) : w.name, parent);
        rt->SetAnchors(w.anchorMin, w.anchorMax);
        rt->SetPivot(w.pivot);
        rt->SetSizeDelta(w.size);
        rt->SetAnchoredPosition(w.pos);
        Transform& t = rt->GetTransform();
        if (w.scale != Vector2(1, 1)) t.SetLocalScale({w.scale.x, w.scale.y, 1});
        if (w.rotation != 0) t.SetLocalEulerAngles({0, 0, w.rotation});
        GameObject& go = rt->GetGameObject();

        // Made before the switch because pressable widgets take it as their target graphic and a
        // toggle may use it as its track; null when the widget has no image.
        UiImage* image = w.hasImage ? MakeImage(go, w) : nullptr;
        switch (w.type) {
        case UiWidgetType::Text:
            MakeText(go, w);
            break;
        case UiWidgetType::Button: {
            auto* b = go.AddComponent<Button>();
            Pressable(*b, w, image);
            break;
        }
        case UiWidgetType::Toggle: {
            auto* t = go.AddComponent<Toggle>();
            Pressable(*t, w, image);
            t->SetIsOnWithoutNotify(w.isOn);
            // One colour is enough to make the image a track; the other keeps Toggle's default.
            // With neither, the image keeps its own colour, which Toggle would otherwise repaint
            // on every update.
            if (w.onColor || w.offColor) {
                t->track = image;
                if (w.onColor) t->trackOnColor = *w.onColor;
                if (w.offColor) t->trackOffColor = *w.offColor;
            }
            t->knobOffX = w.knobOffX;
            t->knobOnX = w.knobOnX;
            break;
        }
        case UiWidgetType::Slider: {
            auto* s = go.AddComponent<Slider>();
            Pressable(*s, w, image);
            s->wholeNumbers = w.wholeNumbers;
            // wholeNumbers comes first because SetRange clamps, and so rounds, the current value.
            // The described value waits for Link.
            s->SetRange(w.minValue, w.maxValue);
            break;
        }
        case UiWidgetType::Scroll:
            if (w.mask) go.AddComponent<RectMask2D>();
            break;
        case UiWidgetType::Trigger:
            go.AddComponent<EventTrigger>(); // its entries are the code's to add
            break;
        default:
            break;
        }
        LayoutGroup* group = w.layout != UiLayoutKind::None ? MakeLayout(go, w) : nullptr;
        if (w.shrinkToParent) go.AddComponent<ShrinkToParent>()->margin = *w.shrinkToParent;
        // Also added when just the wide placement fits its size; both flags are then false for the
        // tall one.
        if (w.fitWidth || w.fitHeight || (w.wide && (w.wide->fitWidth || w.wide->fitHeight))) {
            auto* fit = go.AddComponent<ContentSizeFitter>();
            fit->fitWidth = w.fitWidth;
            fit->fitHeight = w.fitHeight;
        }
        built_.push_back({&go, &w});
        // On a repeated name the later widget in parent-first order wins; BuildTree fills the view
        // in the same order, so both agree.
        if (!w.name.empty()) byName_[w.name] = &go;
        for (const UiWidgetDesc& child : w.children)
            Make(child, rt);
        // Scroll views are added after their content exists, so they can be pointed at it.
        if (w.type == UiWidgetType::Scroll) {
            auto* scroll = go.AddComponent<ScrollRect>();
            scroll->horizontal = w.horizontal;
            scroll->vertical = w.vertical;
            scroll->inertia = w.inertia;
            scroll->elasticity = w.elasticity;
        }
        if (w.wide) MakeWidePlacement(go, w, group);
        if (!w.active) go.SetActive(false);
        return rt;
    }

    // Widgets that point at others by name (checked by the layout reader to be in the tree).
    void Link() {
        for (const Built& b : built_) {
            const UiWidgetDesc& w = *b.desc;
            if (GameObject* target = Named(w.target))
                if (auto* s = b.object->GetComponent<Selectable>())
                    s->targetGraphic = target->GetComponent<Graphic>();
            if (w.type == UiWidgetType::Toggle) {
                auto* t = b.object->GetComponent<Toggle>();
                if (GameObject* knob = Named(w.knob)) t->knob = RectOf(*knob);
                if (GameObject* check = Named(w.check)) t->graphic = check->GetComponent<Graphic>();
            } else if (w.type == UiWidgetType::Slider) {
                auto* s = b.object->GetComponent<Slider>();
                if (GameObject* fill = Named(w.fillRect)) s->fillRect = RectOf(*fill);
                if (GameObject* handle = Named(w.handle)) s->handleRect = RectOf(*handle);
                // Comes after the rectangles are bound, since a changed value moves them at once,
                // and runs no listeners. The range is in place from Make, so 7 in 0..10 is not cut
                // to the default maximum of 1.
                s->SetValueWithoutNotify(w.value);
            } else if (w.type == UiWidgetType::Scroll) {
                auto* s = b.object->GetComponent<ScrollRect>();
                if (GameObject* content = Named(w.content)) s->content = RectOf(*content);
            }
        }
    }

    const std::vector<Built>& BuiltWidgets() const { return built_; }

private:
    // Null for an empty name, which means no link is wanted, and for an unknown one; the callers
    // then leave the member as it was.
    GameObject* Named(const std::string& name) const {
        if (name.empty()) return nullptr;
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }

    UiImage* MakeImage(GameObject& go, const UiWidgetDesc& w) {
        auto* img = go.AddComponent<UiImage>();
        img->shape = w.shape;
        img->icon = w.icon;
        img->color = w.color;
        img->bottomColor = w.bottomColor;
        img->cornerRadius = w.radius;
        img->ringThickness = w.ringThickness;
        img->starInnerRatio = w.starInner;
        img->outlineWidth = w.outline;
        img->outlineColor = w.outlineColor;
        img->softness = w.softness;
        img->fillAmount = w.fill;
        img->shadow = w.shadow;
        img->raycastTarget = w.raycast;
        img->preserveAspect = w.preserveAspect;
        return img;
    }

    void MakeText(GameObject& go, const UiWidgetDesc& w) {
        auto* t = go.AddComponent<Text>();
        // A label never takes a press: what lies under it (a button's face, a piece on the table)
        // does.
        t->raycastTarget = false;
        t->SetText(w.text);
        t->color = w.color;
        t->fontSize = w.fontSize;
        t->alignment = w.alignment;
        t->font = Font::Default(w.weight);
        t->wrap = w.wrap;
        t->shrinkToFit = w.shrink;
        t->minFontSize = w.minFontSize;
        t->lineSpacing = w.lineSpacing;
    }

    static void Pressable(Selectable& s, const UiWidgetDesc& w, UiImage* image) {
        s.targetGraphic = image;
        s.SetInteractable(w.interactable);
        if (w.pressedScale) s.pressedScale = *w.pressedScale;
    }

    // Used for the tall and the wide description alike. The group is passed in because the two may
    // share one.
    static WidePlacement::Placement PlacementOf(const UiWidgetDesc& w, LayoutGroup* group) {
        WidePlacement::Placement p;
        p.anchorMin = w.anchorMin;
        p.anchorMax = w.anchorMax;
        p.pivot = w.pivot;
        p.size = w.size;
        p.pos = w.pos;
        p.scale = w.scale;
        p.rotation = w.rotation;
        p.group = group;
        p.fitWidth = w.fitWidth;
        p.fitHeight = w.fitHeight;
        p.scrollHorizontal = w.horizontal;
        p.scrollVertical = w.vertical;
        return p;
    }

    // Covers every field MakeLayout reads; one added there must be compared here too, or a wide
    // layout differing only in it would share the tall group.
    static bool SameLayout(const UiWidgetDesc& a, const UiWidgetDesc& b) {
        return a.layout == b.layout && a.spacing == b.spacing && a.padding.left == b.padding.left &&
               a.padding.right == b.padding.right && a.padding.top == b.padding.top &&
               a.padding.bottom == b.padding.bottom && a.childAlignment == b.childAlignment &&
               a.cellSize == b.cellSize && a.columns == b.columns && a.controlWidth == b.controlWidth &&
               a.controlHeight == b.controlHeight && a.keepChildSize == b.keepChildSize;
    }

    // The wide placement beside the tall one; a wide layout of its own is a second group, idle while
    // the canvas is tall.
    static void MakeWidePlacement(GameObject& go, const UiWidgetDesc& w, LayoutGroup* tallGroup) {
        const UiWidgetDesc& wide = *w.wide;
        LayoutGroup* wideGroup = tallGroup;
        // Equal layouts share one group. Otherwise a tall Row with a wide Grid gets both, the Grid
        // switched off so that two groups do not arrange the same children; a wide None leaves the
        // wide placement without a group.
        if (!SameLayout(w, wide)) {
            wideGroup = wide.layout != UiLayoutKind::None ? MakeLayout(go, wide) : nullptr;
            if (wideGroup) wideGroup->SetEnabled(false);
        }
        auto* placement = go.AddComponent<WidePlacement>();
        placement->tall = PlacementOf(w, tallGroup);
        placement->wide = PlacementOf(wide, wideGroup);
    }

    // Callers rule out None first: whatever is neither Grid nor Row comes out as a column here.
    static LayoutGroup* MakeLayout(GameObject& go, const UiWidgetDesc& w) {
        LayoutGroup* group = nullptr;
        if (w.layout == UiLayoutKind::Grid) {
            auto* grid = go.AddComponent<GridLayoutGroup>();
            grid->cellSize = w.cellSize;
            grid->spacing = w.spacing;
            grid->columnCount = w.columns;
            grid->keepChildSize = w.keepChildSize;
            group = grid;
        } else {
            HorizontalOrVerticalLayoutGroup* line = nullptr;
            if (w.layout == UiLayoutKind::Row)
                line = go.AddComponent<HorizontalLayoutGroup>();
            else
                line = go.AddComponent<VerticalLayoutGroup>();
            // A line has one gap, so one part of the pair is used: spacing {8, 20} gives 8 in a
            // row and 20 in a column.
            line->spacing = w.layout == UiLayoutKind::Row ? w.spacing.x : w.spacing.y;
            line->childControlWidth = w.controlWidth;
            line->childControlHeight = w.controlHeight;
            group = line;
        }
        group->padding = w.padding;
        group->childAlignment = w.childAlignment;
        return group;
    }

    Scene& scene_;
    std::vector<Built> built_;
    std::map<std::string, GameObject*, std::less<>> byName_;
};

} // namespace

UiView UiBuilder::BuildTree(Scene& scene, RectTransform* parent, const UiWidgetDesc& desc,
                            const std::string& fileName) {
    UiView view;
    view.fileName_ = fileName;
    view.rootLine_ = desc.line;
    // Loading is held open across both passes, so it ends only once the links are set.
    scene.BeginLoading();
    TreeBuilder builder(scene);
    view.root_ = builder.Make(desc, parent);
    builder.Link();
    // The type and line go along for Fail's messages. Unnamed widgets are built but cannot be
    // looked up.
    for (const auto& b : builder.BuiltWidgets())
        if (!b.desc->name.empty()) view.named_[b.desc->name] = {b.object, b.desc->type, b.desc->line};
    scene.EndLoading();
    return view;
}

UiView UiBuilder::Build(Scene& scene, RectTransform* parent, const UiLayout& layout) {
    if (const UiWidgetDesc* root = layout.Root()) return BuildTree(scene, parent, *root, layout.FileName());
    UiView view;
    view.fileName_ = layout.FileName();
    view.error_ = layout.FileName() + ": the file has no \"root\" to build";
    return view;
}

// Each call builds a new, separate copy, so one template can serve many rows. An unknown template
// name gives a view with its error already set, and since Find and Fail keep the first error,
// later lookups do not replace it.
UiView UiBuilder::Instantiate(Scene& scene, RectTransform* parent, const UiLayout& layout,
                              std::string_view templateName) {
    if (const UiWidgetDesc* desc = layout.Template(templateName))
        return BuildTree(scene, parent, *desc, layout.FileName());
    UiView view;
    view.fileName_ = layout.FileName();
    view.error_ = layout.FileName() + ": the code builds the template \"" + std::string(templateName) +
                  "\", and the file has none of that name";
    return view;
}

} // namespace jm
