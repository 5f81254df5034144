/*
 * Turns the JSON text of a layout into a checked UiLayout made of nested UiWidgetDesc values.
 * Parse and Load each set up a JsonReader and an empty UiLayout, let UiLayoutReader fill the one
 * from the other, and then ask the reader whether anything failed: if so the half-filled layout is
 * dropped and the caller gets null and the error text. Because failures are collected in the
 * reader, the reading functions return fallbacks instead of throwing or passing error codes up.
 * The palette has to be read before the widget trees, since colours are resolved while a widget is
 * read. Names and references are gathered per tree and matched once that tree is complete.
 */
#include "engine/ui/UiLayout.h"

#include "engine/core/Json.h"

#include <algorithm>
#include <array>
#include <set>

namespace jm {
namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

struct TypeName {
    UiWidgetType type;
    const char* name;
};
// Used in both directions: ToString looks up the name of a type, ReadWidget the type of a name. A
// type without a row here could not be written in a layout file.
constexpr TypeName TypeNames[] = {{UiWidgetType::Node, "node"},     {UiWidgetType::Image, "image"},
                                  {UiWidgetType::Text, "text"},     {UiWidgetType::Button, "button"},
                                  {UiWidgetType::Toggle, "toggle"}, {UiWidgetType::Slider, "slider"},
                                  {UiWidgetType::Scroll, "scroll"}, {UiWidgetType::Trigger, "trigger"}};

// The position in this table is cast straight to TextAnchor by ReadAnchor, so the order has to
// follow that enum: "MiddleRight" is at index 5 and becomes TextAnchor(5).
constexpr std::array<const char*, 9> AnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                    "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                    "LowerLeft",  "LowerCenter",  "LowerRight"};

// ReadNamed casts the index of the matching name to IconType, so the names must stand in the order
// of the enum.
constexpr const char* IconNames[] = {"None",      "Gear",      "Home", "Refresh", "MusicNote", "Speaker",
                                     "Vibration", "BackArrow", "Star", "Check",   "Close"};
// Stops the build when an icon is added to the enum without a name here, or the other way round.
// It compares counts alone, so two names in swapped places would still compile.
static_assert(std::size(IconNames) == static_cast<std::size_t>(IconType::Count));

// Keys by the widget types they apply to.
enum KeyGroup : unsigned {
    // Each group is its own bit, so a key can belong to several groups and one & tells whether it
    // suits a widget. "color" is ImageLook | TextLook = 2 | 4 = 6 and a text widget has 1 | 4 = 5;
    // 6 & 5 = 4 is not zero, so the key fits.
    AnyWidget = 1u << 0,
    ImageLook = 1u << 1, // image, button, toggle, slider, scroll, trigger
    TextLook = 1u << 2,
    Pressable = 1u << 3, // button, toggle, slider
    ToggleOnly = 1u << 4,
    SliderOnly = 1u << 5,
    ScrollOnly = 1u << 6,
};

// The mask returned here does two jobs in ReadWidget: it decides which keys are accepted and which
// blocks of reading code run. Giving a type a new group therefore opens the keys and reads them in
// one step.
unsigned GroupsOf(UiWidgetType type) {
    switch (type) {
    case UiWidgetType::Node:
        return AnyWidget;
    case UiWidgetType::Image:
        return AnyWidget | ImageLook;
    case UiWidgetType::Text:
        return AnyWidget | TextLook;
    case UiWidgetType::Button:
        return AnyWidget | ImageLook | Pressable;
    case UiWidgetType::Toggle:
        return AnyWidget | ImageLook | Pressable | ToggleOnly;
    case UiWidgetType::Slider:
        return AnyWidget | ImageLook | Pressable | SliderOnly;
    case UiWidgetType::Scroll:
        return AnyWidget | ImageLook | ScrollOnly;
    case UiWidgetType::Trigger:
        return AnyWidget | ImageLook;
    }
    // Reached just by a value outside the enum, as each enumerator returns above.
    return AnyWidget;
}

struct KeyRule {
    const char* key;
    unsigned group;
};
// ReadWidget refuses a key that has no row here, so a new key needs a row as well as the code that
// reads it. A key may have several rows: "fill" is a number for the image types and a widget name
// for a slider, and it is enough that one row fits.
constexpr KeyRule Keys[] = {
    {"type", AnyWidget},
    {"name", AnyWidget},
    {"active", AnyWidget},
    {"anchor", AnyWidget},
    {"stretch", AnyWidget},
    {"anchorMin", AnyWidget},
    {"anchorMax", AnyWidget},
    {"pivot", AnyWidget},
    {"size", AnyWidget},
    {"pos", AnyWidget},
    {"scale", AnyWidget},
    {"rotation", AnyWidget},
    {"shrinkToParent", AnyWidget},
    {"wide", AnyWidget},
    {"layout", AnyWidget},
    {"fit", AnyWidget},
    {"children", AnyWidget},
    {"shape", ImageLook},
    {"icon", ImageLook},
    {"color", ImageLook | TextLook},
    {"bottomColor", ImageLook},
    {"radius", ImageLook},
    {"ring", ImageLook},
    {"starInner", ImageLook},
    {"outline", ImageLook},
    {"outlineColor", ImageLook},
    {"softness", ImageLook},
    {"fill", ImageLook},
    {"shadow", ImageLook},
    {"raycast", ImageLook},
    {"preserveAspect", ImageLook},
    {"text", TextLook},
    {"fontSize", TextLook},
    {"align", TextLook},
    {"weight", TextLook},
    {"wrap", TextLook},
    {"shrink", TextLook},
    {"minFontSize", TextLook},
    {"lineSpacing", TextLook},
    {"interactable", Pressable},
    {"pressedScale", Pressable},
    {"target", Pressable},
    {"on", ToggleOnly},
    {"onColor", ToggleOnly},
    {"offColor", ToggleOnly},
    {"knob", ToggleOnly},
    {"knobOffX", ToggleOnly},
    {"knobOnX", ToggleOnly},
    {"check", ToggleOnly},
    {"fill", SliderOnly},
    {"handle", SliderOnly},
    {"min", SliderOnly},
    {"max", SliderOnly},
    {"value", SliderOnly},
    {"wholeNumbers", SliderOnly},
    {"content", ScrollOnly},
    {"horizontal", ScrollOnly},
    {"vertical", ScrollOnly},
    {"mask", ScrollOnly},
    {"inertia", ScrollOnly},
    {"elasticity", ScrollOnly},
};

} // namespace

const char* ToString(UiWidgetType type) {
    for (const TypeName& t : TypeNames)
        if (t.type == type) return t.name;
    return "?";
}

// Reads one file into a UiLayout, recording the first failure in the JsonReader.
class UiLayoutReader {
public:
    // Both arguments are kept as references, so they must outlive this object. Parse and Load use
    // it as a temporary within one statement, while their locals are alive.
    UiLayoutReader(const JsonReader& reader, UiLayout& out) : reader_(reader), out_(out) {}

    void Read() {
        const JsonNode root = reader_.Root();
        if (!root.Exists()) return;
        if (!root.IsObject()) {
            root.Fail("a layout file holds an object");
            return;
        }
        // The top-level keys are checked before anything is read, so a misspelt "template" is
        // reported as such and not as a file that lacks its trees.
        for (const auto& [key, node] : root.Members())
            if (key != "palette" && key != "root" && key != "templates") {
                node.Fail("unknown key " + Quoted(key) + " (a layout file has palette, root and templates)");
                return;
            }
        // Comes before both kinds of tree because ReadColor looks names up in out_.palette_ at
        // once. Where "palette" stands in the file does not matter.
        ReadPalette(root.Member("palette"));
        if (const JsonNode tree = root.Member("root"); tree.Exists()) out_.root_ = ReadTree(tree);
        if (const JsonNode templates = root.Member("templates"); templates.Exists()) {
            if (!templates.IsObject()) {
                templates.Fail("\"templates\" maps names to widgets");
                return;
            }
            // Every template goes through ReadTree on its own, so two templates may use the same
            // widget names, but neither can refer to a widget of the other or of the root.
            for (const auto& [name, node] : templates.Members())
                out_.templates_.emplace(name, ReadTree(node));
        }
        // An empty "templates" object counts as having none, so it does not satisfy this on its
        // own.
        if (!out_.root_ && out_.templates_.empty())
            root.Fail("a layout file needs \"root\" or \"templates\"");
    }

private:
    // A widget tree: its names are unique and every reference to a name is in it.
    UiWidgetDesc ReadTree(const JsonNode& node) {
        // The two collections are shared by all trees of the file; without clearing them, names of
        // an earlier tree would clash with this one or satisfy its references.
        names_.clear();
        references_.clear();
        UiWidgetDesc desc = ReadWidget(node);
        // References are checked after the whole tree is read because they may point forward: a
        // scroll view's "content" is read before the children among which that widget is found.
        for (const auto& [name, where] : references_)
            if (!names_.count(name)) where.Fail("no widget named " + Quoted(name) + " in this tree");
        return desc;
    }

    void ReadPalette(const JsonNode& palette) {
        if (!palette.Exists()) return;
        if (!palette.IsObject()) {
            palette.Fail("\"palette\" maps names to colours");
            return;
        }
        for (const auto& [name, node] : palette.Members()) {
            Color c;
            // is_string is tested first so that get is asked for a string just when the value
            // holds one.
            if (!node.Value().is_string() || !ParseHexColor(node.Value().get<std::string>(), c)) {
                node.Fail("palette colour " + Quoted(name) + " should be \"#RRGGBB\" or \"#RRGGBBAA\"");
                return;
            }
            out_.palette_[name] = c;
        }
    }

    // An absent key gives the fallback without a failure; a bad value also gives the fallback, but
    // fails the file.
    Color ReadColor(const JsonNode& object, std::string_view key, Color fallback) {
        const JsonNode node = object.Member(key);
        if (!node.Exists()) return fallback;
        if (!node.Value().is_string()) {
            node.Fail(Quoted(key) + " should be a colour (\"#RRGGBB\", \"#RRGGBBAA\" or a palette name)");
            return fallback;
        }
        const std::string text = node.Value().get<std::string>();
        Color c;
        // The hex form is tried before the palette, so a palette entry whose own name parses as a
        // hex colour cannot be reached by that name.
        if (ParseHexColor(text, c)) return c;
        if (auto it = out_.palette_.find(text); it != out_.palette_.end()) return it->second;
        node.Fail(Quoted(text) + " is neither \"#RRGGBB\", \"#RRGGBBAA\" nor a palette colour");
        return fallback;
    }

    Vector2 ReadVector2(const JsonNode& object, std::string_view key, Vector2 fallback) {
        const JsonNode node = object.Member(key);
        if (!node.Exists()) return fallback;
        // A single number stands for both components, so "scale": 2 gives {2, 2}. This holds for
        // every key read through this function, "size" and "spacing" included.
        if (node.Value().is_number()) {
            const float v = node.AsFloat();
            return {v, v};
        }
        if (!node.IsArray() || node.Size() != 2) {
            node.Fail(Quoted(key) + " should be [x, y]");
            return fallback;
        }
        return {node.At(0).AsFloat(), node.At(1).AsFloat()};
    }

    std::string ReadReference(const JsonNode& object, std::string_view key) {
        const std::string name = object.StringOr(key, "");
        // The node is stored with the name so that ReadTree can later report a missing widget at
        // the place of the reference. An absent or empty name means no reference and is not
        // recorded.
        if (!name.empty()) references_.push_back({name, object.Member(key)});
        return name;
    }

    // The result is the index of the matching name cast to E, so a table passed here must list its
    // names in the enum's order, starting at value 0. The match is exact, including case. With the
    // table of layout kinds, "grid" is found at index 3, which is UiLayoutKind::Grid.
    template <typename E, std::size_t N>
    E ReadNamed(const JsonNode& object, std::string_view key, const char* const (&names)[N], E fallback,
                const char* what) {
        const JsonNode node = object.Member(key);
        if (!node.Exists()) return fallback;
        const std::string text = node.AsString();
        for (std::size_t i = 0; i < N; ++i)
            if (text == names[i]) return static_cast<E>(i);
        node.Fail(Quoted(text) + " is not " + what);
        return fallback;
    }

    // Works as ReadNamed does, but over AnchorNames, which is a std::array and does not bind to
    // the plain array parameter there.
    TextAnchor ReadAnchor(const JsonNode& object, std::string_view key, TextAnchor fallback) {
        const JsonNode node = object.Member(key);
        if (!node.Exists()) return fallback;
        const std::string text = node.AsString();
        for (std::size_t i = 0; i < AnchorNames.size(); ++i)
            if (text == AnchorNames[i]) return static_cast<TextAnchor>(i);
        node.Fail(Quoted(text) + " is not an alignment (UpperLeft ... LowerRight)");
        return fallback;
    }

    // Serves both a widget and its "wide" object. The values already in w are the fallbacks, so an
    // absent key leaves them alone: the defaults for a fresh widget, the ordinary placement for a
    // wide copy.
    void ReadRect(const JsonNode& node, UiWidgetDesc& w) {
        const bool hasAnchor = node.Has("anchor"), hasStretch = node.Has("stretch");
        // Looks at the keys of this one object, so a "wide" object may use "anchor" although the
        // widget itself uses "stretch". The size carried over from the stretch then stays unless
        // "size" is given too.
        if (hasAnchor && hasStretch) {
            node.Member("stretch").Fail("\"anchor\" and \"stretch\" do not go together");
            return;
        }
        if (hasAnchor) {
            const Vector2 a = ReadVector2(node, "anchor", {0.5f, 0.5f});
            w.anchorMin = w.anchorMax = w.pivot = a;
        }
        if (hasStretch) {
            const JsonNode s = node.Member("stretch");
            // With the anchors on opposite corners of the parent, a size delta of zero means
            // exactly the parent's size; the insets below are differences from that.
            w.anchorMin = {0, 0};
            w.anchorMax = {1, 1};
            w.pivot = {0.5f, 0.5f};
            w.size = {0, 0};
            if (s.IsArray()) {
                if (s.Size() != 4) {
                    s.Fail("\"stretch\" should be true or [left, bottom, right, top]");
                    return;
                }
                const float l = s.At(0).AsFloat(), b = s.At(1).AsFloat(), r = s.At(2).AsFloat(),
                            t = s.At(3).AsFloat();
                // Insets [20, 10, 40, 30] give size {-60, -40} and pos {-10, -10}. In a parent
                // 1000 wide the widget is 940 wide with its centre at 490, so it runs from 20 to
                // 960 and leaves 40 on the right. The halves in pos rely on the pivot being in the
                // middle.
                w.size = {-(l + r), -(b + t)};
                w.pos = {(l - r) * 0.5f, (b - t) * 0.5f};
            } else if (!s.AsBool()) {
                // Also reached by "stretch": false, which is refused rather than taken as absent.
                s.Fail("\"stretch\" should be true or [left, bottom, right, top]");
            }
        }
        // The single keys come after "anchor" and "stretch" so that they refine what those set:
        // "stretch": true with "anchorMin": [0, 0.5] covers half of the parent's height. Read
        // earlier, they would be overwritten.
        w.anchorMin = ReadVector2(node, "anchorMin", w.anchorMin);
        w.anchorMax = ReadVector2(node, "anchorMax", w.anchorMax);
        w.pivot = ReadVector2(node, "pivot", w.pivot);
        w.size = ReadVector2(node, "size", w.size);
        w.pos = ReadVector2(node, "pos", w.pos);
        w.scale = ReadVector2(node, "scale", w.scale);
        w.rotation = node.FloatOr("rotation", w.rotation);
        // true means a margin of zero, [x, y] gives the margin, and false leaves the field as it
        // is. A lone number is refused here, although ReadVector2 itself would accept one.
        if (const JsonNode shrink = node.Member("shrinkToParent"); shrink.Exists()) {
            if (shrink.Value().is_boolean() && shrink.AsBool())
                w.shrinkToParent = Vector2(0, 0);
            else if (shrink.IsArray() && shrink.Size() == 2)
                w.shrinkToParent = ReadVector2(node, "shrinkToParent", {0, 0});
            else if (!shrink.Value().is_boolean())
                shrink.Fail("\"shrinkToParent\" should be true or a margin [x, y]");
        }
    }

    // "layout" and "fit" are independent of each other; if a key is absent, the fields it governs
    // keep what w already holds.
    void ReadLayout(const JsonNode& node, UiWidgetDesc& w) {
        const JsonNode layout = node.Member("layout");
        if (layout.Exists()) {
            if (!layout.IsObject()) {
                layout.Fail("\"layout\" should be an object");
                return;
            }
            static constexpr const char* known[] = {"kind",         "spacing",       "padding",
                                                    "align",        "cell",          "columns",
                                                    "controlWidth", "controlHeight", "keepChildSize"};
            // The lambda names its capture because a structured binding cannot be captured
            // directly in C++17.
            for (const auto& [key, member] : layout.Members())
                if (std::find_if(std::begin(known), std::end(known),
                                 [&name = key](const char* k) { return name == k; }) == std::end(known)) {
                    member.Fail("unknown layout key " + Quoted(key));
                    return;
                }
            static constexpr const char* kinds[] = {"none", "row", "column", "grid"};
            // "none" is in the table to keep the indexes in step with the enum. Writing it out
            // ends in the same failure as leaving "kind" away.
            w.layout = ReadNamed(layout, "kind", kinds, UiLayoutKind::None, "a layout (row, column or grid)");
            if (w.layout == UiLayoutKind::None)
                layout.Fail("\"layout\" needs a \"kind\": row, column or grid");
            // The fallbacks here are fixed values and not those in w, so a wide layout does not
            // inherit them: {"kind": "column"} over a row with spacing 10 ends up with spacing 0.
            w.spacing = ReadVector2(layout, "spacing", {0, 0});
            // The order is left, right, top, bottom, unlike the left, bottom, right, top of
            // "stretch".
            if (const JsonNode p = layout.Member("padding"); p.Exists()) {
                if (!p.IsArray() || p.Size() != 4)
                    p.Fail("\"padding\" should be [left, right, top, bottom]");
                else
                    w.padding = {p.At(0).AsFloat(), p.At(1).AsFloat(), p.At(2).AsFloat(), p.At(3).AsFloat()};
            }
            w.childAlignment = ReadAnchor(layout, "align", TextAnchor::UpperLeft);
            w.cellSize = ReadVector2(layout, "cell", {100, 100});
            w.columns = layout.IntOr("columns", 0);
            w.controlWidth = layout.BoolOr("controlWidth", false);
            w.controlHeight = layout.BoolOr("controlHeight", false);
            w.keepChildSize = layout.BoolOr("keepChildSize", false);
        }
        if (const JsonNode fit = node.Member("fit"); fit.Exists()) {
            const std::string f = fit.AsString();
            // Both flags are assigned each time, so the new value replaces the old one: "width"
            // over an inherited "both" clears fitHeight, and "none" clears the two of them.
            w.fitWidth = f == "width" || f == "both";
            w.fitHeight = f == "height" || f == "both";
            if (!w.fitWidth && !w.fitHeight && f != "none")
                fit.Fail("\"fit\" should be \"width\", \"height\", \"both\" or \"none\"");
        }
    }

    void ReadImage(const JsonNode& node, UiWidgetDesc& w) {
        w.hasImage = true;
        static constexpr const char* shapes[] = {"rect", "rounded", "circle", "ring", "star", "icon"};
        w.shape = ReadNamed(node, "shape", shapes, ImageShape::Rect,
                            "a shape (rect, rounded, circle, ring, star, icon)");
        w.icon = ReadNamed(node, "icon", IconNames, IconType::None, "an icon");
        // Naming an icon is enough to get the icon shape, but an explicit "shape" wins even when
        // "icon" is given as well.
        if (node.Has("icon") && !node.Has("shape")) w.shape = ImageShape::Icon;
        // Catches "shape": "icon" without an icon, and also "icon": "None", which chose the icon
        // shape just above.
        if (w.shape == ImageShape::Icon && w.icon == IconType::None)
            node.Fail("an icon image needs \"icon\"");
        // Scroll views catch drags between their entries with an invisible image.
        const bool invisible = w.type == UiWidgetType::Scroll || w.type == UiWidgetType::Slider;
        const Color fallback = invisible ? Color::Clear() : Color::White();
        w.color = ReadColor(node, "color", fallback);
        if (node.Has("bottomColor")) w.bottomColor = ReadColor(node, "bottomColor", w.color);
        w.radius = node.FloatOr("radius", w.radius);
        w.ringThickness = node.FloatOr("ring", w.ringThickness);
        w.starInner = node.FloatOr("starInner", w.starInner);
        w.outline = node.FloatOr("outline", 0);
        w.outlineColor = ReadColor(node, "outlineColor", Color::White());
        w.softness = node.FloatOr("softness", 0);
        // A slider's "fill" is a widget name that ReadWidget takes as a reference, so its image
        // keeps the default fill of 1.
        if (w.type != UiWidgetType::Slider) w.fill = node.FloatOr("fill", 1);
        // Without the key, a plain image of icon shape does not take raycasts and everything else
        // does; a button drawn as an icon still does, because its type is not Image.
        w.raycast = node.BoolOr("raycast", w.type != UiWidgetType::Image || w.shape != ImageShape::Icon);
        w.preserveAspect = node.BoolOr("preserveAspect", false);
        if (const JsonNode s = node.Member("shadow"); s.Exists()) {
            if (!s.IsObject()) {
                s.Fail("\"shadow\" should be an object");
                return;
            }
            for (const auto& [key, member] : s.Members())
                if (key != "color" && key != "offset" && key != "softness" && key != "spread") {
                    member.Fail("unknown shadow key " + Quoted(key));
                    return;
                }
            UiImageShadow shadow;
            shadow.color = ReadColor(s, "color", shadow.color);
            shadow.offset = ReadVector2(s, "offset", shadow.offset);
            shadow.softness = s.FloatOr("softness", shadow.softness);
            // Needs the softness that was just read: with softness 8 and no "spread", the spread
            // is 2.
            shadow.spread = s.FloatOr("spread", shadow.softness * 0.25f);
            // Assigned last, so a shadow with an unknown key leaves the optional empty.
            w.shadow = shadow;
        }
    }

    // Writes the same w.color as ReadImage. The two do not collide because GroupsOf gives no type
    // both ImageLook and TextLook.
    void ReadText(const JsonNode& node, UiWidgetDesc& w) {
        w.text = node.StringOr("text", "");
        w.color = ReadColor(node, "color", Color::White());
        w.fontSize = node.FloatOr("fontSize", w.fontSize);
        w.alignment = ReadAnchor(node, "align", TextAnchor::MiddleCenter);
        static constexpr const char* weights[] = {"Light", "Regular", "Bold"};
        w.weight = ReadNamed(node, "weight", weights, FontWeight::Bold, "a weight (Light, Regular, Bold)");
        w.wrap = node.BoolOr("wrap", false);
        w.shrink = node.BoolOr("shrink", false);
        w.minFontSize = node.FloatOr("minFontSize", w.minFontSize);
        w.lineSpacing = node.FloatOr("lineSpacing", w.lineSpacing);
    }

    // Reads one widget and, by recursion, everything below it. On a failure it returns what it has
    // so far; that is harmless because the caller of the reader throws the whole layout away.
    UiWidgetDesc ReadWidget(const JsonNode& node) {
        UiWidgetDesc w;
        w.line = node.Line();
        if (!node.IsObject()) {
            node.Fail("a widget should be an object");
            return w;
        }
        const JsonNode typeNode = node.Member("type");
        const std::string type = node.String("type");
        bool known = false;
        for (const TypeName& t : TypeNames)
            if (type == t.name) w.type = t.type, known = true;
        // Covers a string that matches none of the type names.
        if (typeNode.Exists() && typeNode.Value().is_string() && !known) {
            typeNode.Fail(
                Quoted(type) +
                " is not a widget type (node, image, text, button, toggle, slider, scroll, trigger)");
            return w;
        }
        const unsigned groups = GroupsOf(w.type);
        // All keys are checked before their values are read. The two flags separate a misspelling
        // from a misplaced key: "colour" matches no row and is unknown, while "fontSize" on a
        // button matches a row of the wrong group and does not apply.
        for (const auto& [key, member] : node.Members()) {
            bool any = false, fits = false;
            for (const KeyRule& k : Keys)
                if (key == k.key) any = true, fits = fits || (k.group & groups) != 0;
            if (!any) {
                member.Fail("unknown key " + Quoted(key));
                return w;
            }
            if (!fits) {
                const std::string type = ToString(w.type);
                // "image" is the one type name that starts with a vowel.
                const char* article = type == "image" ? "an " : "a ";
                member.Fail(Quoted(key) + " does not apply to " + article + type);
                return w;
            }
        }

        w.name = node.StringOr("name", "");
        // insert reports false in second when the name is already in the tree. Widgets without a
        // name are not entered, so there may be many of them.
        if (!w.name.empty() && !names_.insert(w.name).second) {
            node.Member("name").Fail("a second widget named " + Quoted(w.name) + " in this tree");
            return w;
        }
        w.active = node.BoolOr("active", true);
        ReadRect(node, w);
        ReadLayout(node, w);
        if (groups & ImageLook) ReadImage(node, w);
        if (groups & TextLook) ReadText(node, w);
        if (groups & Pressable) {
            w.interactable = node.BoolOr("interactable", true);
            // Left empty when the key is absent, so that "not given" can be told from any number.
            if (node.Has("pressedScale")) w.pressedScale = node.Float("pressedScale");
            w.target = ReadReference(node, "target");
        }
        if (groups & ToggleOnly) {
            w.isOn = node.BoolOr("on", true);
            // The two track colours stay empty when absent; w.color is handed over as the fallback
            // for a colour that fails to read.
            if (node.Has("onColor")) w.onColor = ReadColor(node, "onColor", w.color);
            if (node.Has("offColor")) w.offColor = ReadColor(node, "offColor", w.color);
            w.knob = ReadReference(node, "knob");
            w.check = ReadReference(node, "check");
            w.knobOffX = node.FloatOr("knobOffX", 0);
            w.knobOnX = node.FloatOr("knobOnX", 0);
        }
        if (groups & SliderOnly) {
            w.fillRect = ReadReference(node, "fill");
            w.handle = ReadReference(node, "handle");
            w.minValue = node.FloatOr("min", 0);
            w.maxValue = node.FloatOr("max", 1);
            // Read after "min" because it starts there by default: "min": 5 and "max": 10 without
            // "value" give 5. Equal bounds are accepted.
            w.value = node.FloatOr("value", w.minValue);
            w.wholeNumbers = node.BoolOr("wholeNumbers", false);
            if (w.maxValue < w.minValue) node.Member("max").Fail("\"max\" is below \"min\"");
        }
        if (groups & ScrollOnly) {
            w.content = ReadReference(node, "content");
            // This reports a missing or empty "content"; a name that no widget in the tree has is
            // found later by ReadTree.
            if (w.content.empty()) node.Fail("a scroll view needs \"content\" (the name of what it moves)");
            w.horizontal = node.BoolOr("horizontal", true);
            w.vertical = node.BoolOr("vertical", true);
            w.mask = node.BoolOr("mask", true);
            w.inertia = node.BoolOr("inertia", true);
            w.elasticity = node.FloatOr("elasticity", w.elasticity);
        }
        // Has to follow all the blocks above, since ReadWide copies w as it stands and a field
        // read later would be missing from the copy. It comes before the children so that no
        // subtree is copied.
        if (const JsonNode wide = node.Member("wide"); wide.Exists()) ReadWide(wide, w, groups);
        if (const JsonNode children = node.Member("children"); children.Exists()) {
            if (!children.IsArray()) {
                children.Fail("\"children\" should be a list of widgets");
                return w;
            }
            for (const JsonNode& child : children.Elements()) {
                // Tested before each child so that one failure stops the rest of the tree from
                // being read. Deeper levels run the same test on their own children.
                if (!reader_.Ok()) break;
                w.children.push_back(ReadWidget(child));
            }
        }
        return w;
    }

    // The widget on a wide canvas: a copy of it (without children) with the "wide" keys applied.
    void ReadWide(const JsonNode& wide, UiWidgetDesc& w, unsigned groups) {
        if (!wide.IsObject()) {
            wide.Fail("\"wide\" should be an object of what changes on a wide screen");
            return;
        }
        static constexpr const char* placement[] = {"anchor",   "stretch", "anchorMin", "anchorMax",
                                                    "pivot",    "size",    "pos",       "scale",
                                                    "rotation", "layout",  "fit"};
        for (const auto& [key, member] : wide.Members()) {
            // These keys are the ones that ReadRect and ReadLayout read again below; a key added
            // here without being read there would be accepted and have no effect.
            const bool known =
                std::find_if(std::begin(placement), std::end(placement),
                             [&name = key](const char* k) { return name == k; }) != std::end(placement);
            // The object itself has no "type", so the groups come from the widget that owns it.
            const bool axis = (key == "horizontal" || key == "vertical") && (groups & ScrollOnly);
            if (!known && !axis) {
                member.Fail(Quoted(key) + " cannot change on a wide screen (\"wide\" takes the rectangle, " +
                            "\"layout\", \"fit\" and a scroll view's axes)");
                return;
            }
        }
        // At this point w.wide is still null, so a wide description never holds another one.
        auto copy = std::make_shared<UiWidgetDesc>(w);
        copy->children.clear();
        copy->line = wide.Line();
        ReadRect(wide, *copy);
        ReadLayout(wide, *copy);
        // The fallbacks are the widget's own axes, so a scroll view may change one and keep the
        // other; for other types this just repeats the copied values.
        copy->horizontal = wide.BoolOr("horizontal", w.horizontal);
        copy->vertical = wide.BoolOr("vertical", w.vertical);
        // Set at the very end, so a refused "wide" object leaves the pointer null.
        w.wide = std::move(copy);
    }

    struct Reference {
        std::string name;
        JsonNode where;
    };

    const JsonReader& reader_;
    UiLayout& out_;
    // Names and references of the tree being read; ReadTree resets both.
    std::set<std::string, std::less<>> names_;
    std::vector<Reference> references_;
};

// On success error is left untouched, so callers should go by the returned pointer. The layout can
// be changed while it is built here and is handed out as const.
std::shared_ptr<const UiLayout> UiLayout::Parse(std::string_view text, const std::string& fileName,
                                                std::string& error) {
    JsonReader reader(text, fileName);
    auto layout = std::make_shared<UiLayout>();
    layout->fileName_ = fileName;
    // Text that did not parse as JSON is not walked at all; the test below then covers both that
    // case and a failure met while reading.
    if (reader.Ok()) UiLayoutReader(reader, *layout).Read();
    if (!reader.Ok()) {
        error = reader.Error();
        return nullptr;
    }
    return layout;
}

// Follows the same steps as Parse, with the path as text serving as the file name in messages.
std::shared_ptr<const UiLayout> UiLayout::Load(const std::filesystem::path& path, std::string& error) {
    JsonReader reader = JsonReader::FromFile(path, path.string());
    auto layout = std::make_shared<UiLayout>();
    layout->fileName_ = path.string();
    if (reader.Ok()) UiLayoutReader(reader, *layout).Read();
    if (!reader.Ok()) {
        error = reader.Error();
        return nullptr;
    }
    return layout;
}

const UiWidgetDesc* UiLayout::Template(std::string_view name) const {
    auto it = templates_.find(name);
    // The pointer goes into the layout's own map and is valid as long as the layout is.
    return it == templates_.end() ? nullptr : &it->second;
}

bool UiLayout::LoadFolder(const std::filesystem::path& dir,
                          std::map<std::string, std::shared_ptr<const UiLayout>, std::less<>>& out,
                          std::string& error) {
    std::error_code ec;
    // The overload with an error code does not throw, so a missing folder, or a path that is no
    // folder, succeeds and leaves out unchanged.
    if (!std::filesystem::is_directory(dir, ec)) return true;
    std::vector<std::filesystem::path> files;
    // Subfolders are not searched, and the extension must match exactly, so a file ending in
    // ".JSON" is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified. Sorting makes the load order the same from run to run, and
    // with it the file whose failure is reported when several are malformed.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        auto layout = Load(path, error);
        // Stops at the first malformed file; layouts loaded before it remain in out.
        if (!layout) return false;
        // Replaces an entry that out already holds under the same name.
        out[path.stem().string()] = std::move(layout);
    }
    return true;
}

} // namespace jm
