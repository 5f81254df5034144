#pragma once
// Builds screens from layout files (UiLayout.h) and lets the code that drives them bind the named
// widgets, checked once at load.
//
//     UiView view = UiBuilder::Build(scene, canvas->Rect(), *layout);      // the file's root tree
//     panel->saveButton = view.Get<Button>("saveButton");
//     panel->coins = view.Get<Text>("coins");
//     if (!view.Ok()) Log::Error("%s", view.Error().c_str());   // "main.json:31: ..."
//
//     UiView entry = UiBuilder::Instantiate(scene, grid, *layout, "levelEntry"); // a template clone
//
// A build runs as one loading scope: every component is created and filled before any is awoken
// and enabled. A binding that names no widget, or a widget without the component asked for, is a
// failure of the view (the first one is kept, with the widget's file and line).

#include "engine/core/GameObject.h"
#include "engine/ui/UiLayout.h"

#include <map>
#include <string>
#include <string_view>

namespace jm {

class Button;
class EventTrigger;
class RectTransform;
class Scene;
class ScrollRect;
class Slider;
class Toggle;

class UiView {
public:
    UiView() = default;

    // The top of the built tree (null when nothing was built).
    RectTransform* Root() const { return root_; }

    // The named widget's component T (RectTransform, GameObject, UiImage, Text, Button, Toggle,
    // Slider, ScrollRect, EventTrigger, or any component added to it); null, recorded as a failure, when the
    // tree has no widget of that name or it lacks a T.
    template <typename T> T* Get(std::string_view name) {
        GameObject* go = Find(name, TypeLabel<T>());
        if (!go) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return go;
        } else {
            T* c = go->template GetComponent<T>();
            if (!c) Fail(name, TypeLabel<T>());
            return c;
        }
    }
    // The named widget's object, or null (no failure): for optional widgets.
    GameObject* TryObject(std::string_view name) const;
    bool Has(std::string_view name) const { return named_.count(std::string(name)) > 0; }

    // False once a binding failed; Error() holds the first failure as "file:line: message".
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    friend class UiBuilder;

    template <typename T> static const char* TypeLabel();
    GameObject* Find(std::string_view name, const char* wanted);
    void Fail(std::string_view name, const char* wanted);

    struct Named {
        GameObject* object;
        UiWidgetType type;
        int line;
    };
    RectTransform* root_ = nullptr;
    std::string fileName_;
    int rootLine_ = 0;
    std::map<std::string, Named, std::less<>> named_;
    std::string error_;
};

class UiBuilder {
public:
    // Builds the layout's root tree under parent (a canvas's rectangle, or any element).
    static UiView Build(Scene& scene, RectTransform* parent, const UiLayout& layout);
    // Builds one of the layout's templates under parent; an unknown template is a failure of the
    // returned view (nothing built).
    static UiView Instantiate(Scene& scene, RectTransform* parent, const UiLayout& layout,
                              std::string_view templateName);
    // Builds a widget tree under parent.
    static UiView BuildTree(Scene& scene, RectTransform* parent, const UiWidgetDesc& desc,
                            const std::string& fileName);
};

} // namespace jm

namespace jm {

template <typename T> const char* UiView::TypeLabel() {
    return "the component the code needs";
}
template <> inline const char* UiView::TypeLabel<GameObject>() {
    return "a widget";
}
template <> inline const char* UiView::TypeLabel<RectTransform>() {
    return "a widget";
}
template <> inline const char* UiView::TypeLabel<UiImage>() {
    return "an image";
}
template <> inline const char* UiView::TypeLabel<Text>() {
    return "a text";
}
template <> inline const char* UiView::TypeLabel<Button>() {
    return "a button";
}
template <> inline const char* UiView::TypeLabel<Toggle>() {
    return "a toggle";
}
template <> inline const char* UiView::TypeLabel<Slider>() {
    return "a slider";
}
template <> inline const char* UiView::TypeLabel<ScrollRect>() {
    return "a scroll view";
}
template <> inline const char* UiView::TypeLabel<EventTrigger>() {
    return "a trigger";
}

} // namespace jm
