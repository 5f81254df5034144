#pragma once
// A screen described as data: the layout files of content/ui/*.json, read and checked at load.
//
// A file holds a tree of widgets ("root") and any number of widget trees to clone at run time
// ("templates": a list entry, a palette swatch), plus a palette of named colours:
//
//     { "palette": { "ink": "#4F4066", "pink": "#FA789E" },
//       "root": { "type": "node", "stretch": true, "children": [ ... ] },
//       "templates": { "levelEntry": { "type": "button", ... } } }
//
// Widget types (a closed set): node (a rectangle), image, text, button, toggle, slider, scroll,
// trigger (an image that reports pointer presses and releases to the code: a button held down).
// Every widget may have:
//   "name"        text, unique within its tree; what code binds (UiView::Get) and what others refer to
//   "active"      false: built inactive
//   rectangle     "anchor": [x, y] sets both anchors and the pivot to that point; or "stretch": true /
//                 [left, bottom, right, top] fills the parent with insets; or "anchorMin", "anchorMax"
//                 and "pivot" one by one. "size": [w, h] is the size delta (the size, for a point
//                 anchor); "pos": [x, y] the anchored position. Canvas units (1080 x 1920 reference).
//   "scale"       number or [x, y]; "rotation" degrees about z
//   "shrinkToParent"  true or a margin [x, y]: scaled down (never up) to fit inside its parent with
//                 that margin, for screens wider or shorter than the reference (replaces "scale")
//   "layout"      { "kind": "row" | "column" | "grid", "spacing": n | [x, y], "padding": [l, r, t, b],
//                   "align": "UpperLeft" ... "LowerRight", "cell": [w, h], "columns": n,
//                   "controlWidth": bool, "controlHeight": bool, "keepChildSize": bool (grid: the
//                   children keep their own size, centred in their cells) }
//   "fit"         "width" | "height" | "both": sized to its layout's preferred size
//   "children"    widgets, drawn after their parent, in order
//   "wide"        what changes on a canvas wider than tall (a landscape window): any of the rectangle
//                 keys, "scale", "rotation", "layout" (given whole), "fit" ("none" drops it) and a scroll
//                 view's "horizontal" and "vertical"; the rest stays as given. The canvas switches
//                 between the two when its shape changes (WidePlacement).
// Look of image, button, toggle, slider, scroll and trigger (the widget's own image; a slider's and a
// scroll view's are invisible unless given a colour):
//   "shape" rect | rounded | circle | ring | star | icon; "icon" (IconType name, e.g. "Gear");
//   "color", "bottomColor" (vertical gradient), "outlineColor": "#RRGGBB", "#RRGGBBAA" or a palette
//   name; "radius", "ring" (thickness), "starInner", "outline" (width), "softness", "fill" (0..1);
//   "shadow": { "color", "offset": [x, y], "softness", "spread" }; "raycast": bool; "preserveAspect".
// text: "text", "fontSize", "align", "weight" (Light | Regular | Bold), "wrap", "shrink",
//   "minFontSize", "lineSpacing", "color".
// button, toggle, slider: "interactable", "pressedScale", "target" (name of the graphic that shows
//   presses; by default the widget's own image).
// toggle: "on", "onColor", "offColor" (its track, its own image), "knob" (name of the sliding knob),
//   "knobOffX", "knobOnX", "check" (name of the graphic shown when on).
// slider: "fill", "handle" (names), "min", "max", "value", "wholeNumbers".
// scroll: "content" (name), "horizontal", "vertical", "mask" (clip to the view, default true),
//   "inertia", "elasticity".
// Anything else is an error at its line; so are a reference to a name the tree lacks, a duplicate
// name and a value of the wrong kind.

#include "engine/math/Math.h"
#include "engine/ui/IconAtlas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jm {

enum class UiWidgetType { Node, Image, Text, Button, Toggle, Slider, Scroll, Trigger };

// The name of a widget type as written in layout files ("button").
const char* ToString(UiWidgetType type);

enum class UiLayoutKind { None, Row, Column, Grid };

// One widget of a layout file, as read and checked.
struct UiWidgetDesc {
    UiWidgetType type = UiWidgetType::Node;
    std::string name;
    int line = 0; // where the widget starts in its file
    bool active = true;

    // Rectangle.
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vector2 size{100, 100}; // size delta
    Vector2 pos{0, 0};      // anchored position
    Vector2 scale{1, 1};
    float rotation = 0;                    // degrees about z
    std::optional<Vector2> shrinkToParent; // the margin kept inside the parent when shrunk to fit
    // The widget on a wide canvas: this one with the "wide" keys applied, no children; null when
    // it is the same on every screen.
    std::shared_ptr<const UiWidgetDesc> wide;

    // Layout of the children, and fitting to them.
    UiLayoutKind layout = UiLayoutKind::None;
    Vector2 spacing{0, 0};
    UiPadding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Vector2 cellSize{100, 100};
    int columns = 0;
    bool controlWidth = false, controlHeight = false;
    bool keepChildSize = false; // grid: children keep their size, centred in their cells
    bool fitWidth = false, fitHeight = false;

    // The widget's own image (image, button, toggle, slider, scroll, trigger).
    bool hasImage = false;
    ImageShape shape = ImageShape::Rect;
    IconType icon = IconType::None;
    Color color = Color::White();
    std::optional<Color> bottomColor;
    float radius = 24, ringThickness = 16, starInner = 0.5f;
    float outline = 0;
    Color outlineColor = Color::White();
    float softness = 0;
    float fill = 1;
    std::optional<UiImageShadow> shadow;
    bool raycast = true;
    bool preserveAspect = false;

    // text
    std::string text;
    float fontSize = 48;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    FontWeight weight = FontWeight::Bold;
    bool wrap = false, shrink = false;
    float minFontSize = 12, lineSpacing = 1;

    // button, toggle, slider
    bool interactable = true;
    std::optional<float> pressedScale;
    std::string target; // graphic that shows presses (empty: the widget's own image)

    // toggle
    bool isOn = true;
    std::optional<Color> onColor, offColor;
    std::string knob, check;
    float knobOffX = 0, knobOnX = 0;

    // slider
    std::string fillRect, handle;
    float minValue = 0, maxValue = 1, value = 0;
    bool wholeNumbers = false;

    // scroll
    std::string content;
    bool horizontal = true, vertical = true, mask = true, inertia = true;
    float elasticity = 0.1f;

    std::vector<UiWidgetDesc> children;
};

// A checked layout file.
class UiLayout {
public:
    // Reads and checks a layout file; null with "file:line: message" in error when it is malformed.
    // fileName names it in messages (by default its path as given).
    static std::shared_ptr<const UiLayout> Load(const std::filesystem::path& path, std::string& error);
    // The same for text in memory.
    static std::shared_ptr<const UiLayout> Parse(std::string_view text, const std::string& fileName,
                                                 std::string& error);

    // Every *.json file of a folder, by file name without extension ("main" for main.json). False,
    // with the first "file:line: message", when one is malformed; a missing folder holds none.
    static bool LoadFolder(const std::filesystem::path& dir,
                           std::map<std::string, std::shared_ptr<const UiLayout>, std::less<>>& out,
                           std::string& error);

    const std::string& FileName() const { return fileName_; }
    // The main tree (null when the file has only templates).
    const UiWidgetDesc* Root() const { return root_ ? &*root_ : nullptr; }
    // A template by name, or null.
    const UiWidgetDesc* Template(std::string_view name) const;
    const std::map<std::string, Color, std::less<>>& Palette() const { return palette_; }

private:
    friend class UiLayoutReader;
    std::string fileName_;
    std::optional<UiWidgetDesc> root_;
    std::map<std::string, UiWidgetDesc, std::less<>> templates_;
    std::map<std::string, Color, std::less<>> palette_;
};

} // namespace jm
