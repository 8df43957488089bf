/*
 * Tests how a window is built from its XML description, in two stages. Some tests call the reader
 * alone and look at the plain data or the error it gives; the others register a text as a resource
 * and let a form load it, which also applies the settings to real components. Small helpers
 * assemble the XML from strings, so a case shows only the part that matters. A form's handlers
 * must be registered before its description is loaded, because a name without a handler is
 * refused.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>

#include "core/error.h"
#include "gui/form.h"
#include "gui/resource_list.h"

namespace velmora {
namespace {

// The result only points into the text, so the string must outlive every use of the span.
std::span<const unsigned char> bytes(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Registers a description under its class name; the text lives as long as the program.
void register_description(const std::string& class_name, std::string xml) {
    // A deque does not move its elements on push_back, so spans handed out earlier stay valid. In
    // a vector, growth would move the strings, and short ones keep their characters inside the
    // object itself.
    static std::deque<std::string> kept;
    kept.push_back(std::move(xml));
    register_resource(class_name, "FORMDATA", bytes(kept.back()));
}

// A window of class "TTest" with the given settings and components, and the handler
// "Clicked", which records its sender.
std::string description(const std::string& window_settings, const std::string& components,
                        const std::string& tab_stops = "", const std::string& class_name = "TTest") {
    // Without tab stops the whole element is left out, rather than written empty.
    std::string tabs;
    if (!tab_stops.empty())
        tabs = "<tabstops>" + tab_stops + "</tabstops>";
    // Components go inside the window's widget, while the tab stops follow it as a sibling.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>" + class_name +
           "</class><widget class=\"QWidget\" name=\"Test\">" + window_settings + components + "</widget>" + tabs +
           "</ui>";
}

// The value must come wrapped in its type element, such as <number>5</number>. With standard false
// the property is marked stdset="0", which the reader reports as a non-standard setting.
std::string property(const std::string& name, const std::string& value, bool standard = true) {
    return "<property name=\"" + name + "\"" + (standard ? "" : " stdset=\"0\"") + ">" + value + "</property>";
}

// The settings are pasted in unchecked, so a case can also nest another component here.
std::string component(const std::string& kind, const std::string& name, const std::string& settings = "") {
    return "<widget class=\"" + kind + "\" name=\"" + name + "\">" + settings + "</widget>";
}

// Every instance registers its text under the same name, "TTest", so a test that builds several
// forms relies on the latest registration being the one loaded.
class TestForm : public TForm {
public:
    explicit TestForm(const std::string& xml) {
        register_description("TTest", xml);
        // Has to come before load_description, which looks up the names given in OnClick. The
        // lambda holds this form's address, so the form must stay where it was built.
        register_handler("Clicked", [this](TObject* sender) { senders.push_back(sender); });
        load_description("TTest");
    }
    std::vector<TObject*> senders;
};

// Returns the message of the error that building raises. The fallback "(built)" equals no expected
// message, so a description accepted by mistake fails the comparison. Only Error is caught;
// another exception type fails the test by itself.
std::string build_error(const std::string& xml) {
    try {
        TestForm form(xml);
    } catch (const Error& e) {
        return e.what();
    }
    return "(built)";
}

TEST(WindowDescription, ReadsTheMainWindowsDescription) {
    std::ifstream in(VELMORA_SOURCE_DIR "/resources/velmora.ui", std::ios::binary);
    // Binary mode hands the parser the file's exact bytes. If the file cannot be opened the text
    // is empty, and the reader then throws instead of returning a description.
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const WindowDescription d = read_window_description(bytes(xml));

    EXPECT_EQ(d.class_name, "TVelmora");
    EXPECT_EQ(d.name, "Velmora");
    ASSERT_FALSE(d.properties.empty());
    EXPECT_EQ(d.properties[0].name, "geometry");
    EXPECT_EQ(d.properties[0].value, PropertyValue(Bounds{373, 134, 176, 280}));
    EXPECT_TRUE(d.properties[0].standard);
    // The reader keeps the properties in file order, which the checks by index here and below
    // depend on.
    EXPECT_EQ(d.properties[1].name, "ClientWidth");
    EXPECT_EQ(d.properties[1].value, PropertyValue(176));
    EXPECT_FALSE(d.properties[1].standard);

    std::vector<std::string> kinds, names;
    for (const DescribedComponent& c : d.components) {
        kinds.push_back(c.kind);
        names.push_back(c.name);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"TImage", "TButton", "TButton", "TProgressBar", "TOpenDialog", "TSaveDialog"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Image", "S_Button", "Oe_Button", "ProgressBar", "OpenDialog", "SaveDialog"}));
    // The literal is split because a hex escape takes every hex digit after it: unsplit, \x96
    // would swallow the "ff" of "ffnen". The two bytes are the UTF-8 form of "Ö".
    EXPECT_EQ(d.components[2].properties[1].value, PropertyValue(std::string("\xC3\x96" "ffnen")));
    EXPECT_EQ(d.components[3].properties[4].value, PropertyValue(std::string("Horizontal")));  // the enum's key
    EXPECT_EQ(d.components[3].properties[5].value, PropertyValue(false));
    EXPECT_EQ(d.tab_order, (std::vector<std::string>{"S_Button", "Oe_Button", "ProgressBar"}));
}

TEST(WindowDescription, MalformedDescriptionsAreRefusedWithTheirReason) {
    struct Case {
        std::string xml;
        std::string message;
    };
    // Forty tags are opened and none closed, so the depth limit has to act during parsing;
    // otherwise the end of the text would be reported first.
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "<a>";
    for (const Case& c : {
             Case{"", "line 1: no element found"},
             Case{"<ui><class>TTest</class>", "line 1: no element found"},
             Case{"<ui>\n<class>TTest</clas></ui>", "line 2: mismatched tag"},
             Case{"<form/>", "the document is not a <ui>"},
             Case{"<ui><widget/></ui>", "no window class is named"},
             Case{"<ui><class>TTest</class></ui>", "no window is described"},
             Case{"<ui>" + nested, "elements nested too deeply"},
             Case{description("", component("TButton", "B", property("x", "<number>12a</number>"))),
                  "\"12a\" is not a number"},
             Case{description("", component("TButton", "B", property("x", "<number>99999999999</number>"))),
                  "\"99999999999\" is not a number"},
             Case{description("", component("TButton", "B", property("x", "<bool>yes</bool>"))),
                  "\"yes\" is not true or false"},
             Case{description("", component("TButton", "B", property("x", "<color/>"))),
                  "property \"x\" has a value of unknown type \"color\""},
             Case{description("", component("TButton", "B", property("x", ""))),
                  "property \"x\" does not hold exactly one value"},
             Case{description("", component("TButton", "B", property("geometry", "<rect><x>1</x></rect>"))),
                  "a rectangle has no \"y\""},
             Case{description("", component("TButton", "")), "a component without kind or name"},
             Case{description("", component("TButton", "B", component("TButton", "C"))),
                  "\"B\" holds components of its own"},
         }) {
        // Stays in place when nothing is thrown, and so fails the comparison below.
        std::string message = "(read)";
        try {
            read_window_description(bytes(c.xml));
        } catch (const Error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "Window description: " + c.message) << c.xml;
    }
}

// These texts are well-formed XML, but they ask for something a form or component does not
// support. Each goes through a full load, so unknown names, wrong value types and conflicting
// settings must stop the build instead of being skipped.
TEST(WindowDescription, SettingsAreAppliedStrictly) {
    struct Case {
        std::string xml;
        std::string message;
    };
    // Valid by itself, so in the cases that use it the fault lies in the repetition or in the tab
    // stop.
    const std::string button = component("TButton", "B", property("OnClick", "<string>Clicked</string>", false));
    // Some cases fail only in combination: a minimum of 5 and a maximum of 4 are each valid
    // numbers, and "D" exists but is a dialog, which cannot take the focus as a tab stop. The last
    // text is registered as "TTest" yet names "TOther" inside, so the two names must agree.
    for (const Case& c : {
             Case{description("", component("TMemo", "M")), "Window description: unknown component kind \"TMemo\""},
             Case{description("", component("TButton", "B", property("flat", "<bool>true</bool>"))),
                  "Window description: \"B\" has no property \"flat\""},
             Case{description("", component("TButton", "B", property("text", "<number>1</number>"))),
                  "Window description: invalid value for \"text\" of \"B\""},
             Case{description("", component("TButton", "B", property("OnClick", "<string>Nope</string>", false))),
                  "Window description: no handler \"Nope\" for \"B\""},
             Case{description("", component("TProgressBar", "P", property("OnClick", "<string>Clicked</string>", false))),
                  "Window description: \"P\" cannot be clicked"},
             Case{description("", component("TProgressBar", "P", property("orientation", "<enum>Qt::Vertical</enum>"))),
                  "Window description: \"P\" can only be horizontal"},
             Case{description("", component("TProgressBar", "P", property("minimum", "<number>5</number>") +
                                                                      property("maximum", "<number>4</number>"))),
                  "Window description: \"P\" has a minimum above its maximum"},
             Case{description("", component("TImage", "I", property("Proportional", "<bool>false</bool>"))),
                  "The image box only shows pictures proportionally"},
             Case{description("", component("TOpenDialog", "D", property("geometry", "<rect><x>0</x><y>0</y><width>1</width><height>1</height></rect>"))),
                  "Window description: \"D\" is not visible and has no geometry"},
             Case{description("", button + button), "Window description: two components are named \"B\""},
             Case{description("", button, "<tabstop>X</tabstop>"), "Window description: tab stop \"X\" is no control"},
             Case{description("", component("TOpenDialog", "D"), "<tabstop>D</tabstop>"),
                  "Window description: tab stop \"D\" is no control"},
             Case{description(property("BorderStyle", "<string>bsNone</string>", false), ""),
                  "Window description: unknown BorderStyle \"bsNone\""},
             Case{description(property("BorderIcons", "<set>biSystemMenu|biHelp</set>", false), ""),
                  "Window description: unknown BorderIcons value \"biHelp\""},
             Case{description(property("Position", "<string>poDefault</string>", false), ""),
                  "Window description: unknown Position \"poDefault\""},
             Case{description(property("windowOpacity", "<number>1</number>"), ""),
                  "Window description: \"Test\" has no property \"windowOpacity\""},
             Case{description(property("windowTitle", "<bool>true</bool>"), ""),
                  "Window description: invalid value for \"windowTitle\" of \"Test\""},
             Case{description("", "", "", "TOther"), "Window description: not the description of \"TTest\""},
         })
        EXPECT_EQ(build_error(c.xml), c.message) << c.xml;

    // TestForm always registers a text first, so a missing one needs a form type of its own.
    struct Missing : TForm {
        Missing() { load_description("TNothingRegistered"); }
    };
    try {
        Missing form;
        ADD_FAILURE() << "built";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Window description: none registered for \"TNothingRegistered\"");
    }
}

// Settings marked non-standard that a component does not act on are stored under their name
// instead of being refused, unlike the unknown standard property "flat" in the strict cases.
TEST(WindowDescription, NonStandardSettingsAreKeptAndClicksReachTheirHandler) {
    TestForm form(description(
        property("VertScrollBar.Visible", "<bool>false</bool>", false),
        component("TButton", "B", property("OnClick", "<string>Clicked</string>", false) +
                                      property("Hint", "<string>kept</string>", false)) +
            component("TButton", "C", property("OnClick", "<string>Clicked</string>", false)) +
            component("TSaveDialog", "D", property("left", "<number>24</number>", false)),
        "<tabstop>C</tabstop><tabstop>B</tabstop>"));
    auto* b = dynamic_cast<TButton*>(form.find_component("B"));
    auto* c = dynamic_cast<TButton*>(form.find_component("C"));
    // Both casts must succeed before the pointers are used below.
    ASSERT_TRUE(b && c);
    EXPECT_EQ(*b->kept_setting("Hint"), PropertyValue(std::string("kept")));
    // OnClick is kept as text even though it also connects the handler.
    EXPECT_EQ(*b->kept_setting("OnClick"), PropertyValue(std::string("Clicked")));
    // A dialog may keep a non-standard "left", although it refuses a geometry.
    EXPECT_EQ(*form.find_component("D")->kept_setting("left"), PropertyValue(24));
    // A setting that was never given yields a null pointer, so callers have to check before
    // dereferencing.
    EXPECT_EQ(form.find_component("D")->kept_setting("top"), nullptr);
    // B is created first but C is the first tab stop, so the order comes from the tab stop list
    // and not from creation.
    EXPECT_EQ(form.tab_order(), (std::vector<TControl*>{c, b}));

    c->Click();
    b->Click();
    // One handler serves both buttons and tells them apart by its sender, in the order of the
    // clicks.
    EXPECT_EQ(form.senders, (std::vector<TObject*>{c, b}));
}

// The style limits which boxes the icons can add: with all three icons asked for, a tool window or
// dialog keeps only the system menu, a single border adds the minimize box, and a sizeable one has
// them all. Without biSystemMenu the other two boxes disappear as well, even when they are listed.
TEST(WindowDescription, FrameFollowsBorderStyleAndBorderIcons) {
    struct Case {
        std::string style;  // empty: not set, so sizeable
        std::string icons;  // "-": not set, so all three
        FrameStyle frame;   // tool_window, sizeable, system_menu, minimize_box, maximize_box
    };
    const std::string all = "biSystemMenu|biMinimize|biMaximize";
    for (const Case& c : {
             Case{"bsToolWindow", "biSystemMenu|biMinimize", {true, false, true, false, false}},
             Case{"bsToolWindow", all, {true, false, true, false, false}},
             Case{"bsDialog", all, {false, false, true, false, false}},
             Case{"bsSingle", all, {false, false, true, true, false}},
             Case{"bsSizeable", all, {false, true, true, true, true}},
             Case{"bsSizeable", "biMinimize|biMaximize", {false, true, false, false, false}},
             Case{"bsSizeable", "", {false, true, false, false, false}},
             Case{"", "-", {false, true, true, true, true}},
         }) {
        // An empty icons string still writes the property, as an empty set that removes every box;
        // only "-" leaves it out and so gets the default.
        std::string settings;
        if (!c.style.empty())
            settings += property("BorderStyle", "<string>" + c.style + "</string>", false);
        if (c.icons != "-")
            settings += property("BorderIcons", "<set>" + c.icons + "</set>", false);
        TestForm form(description(settings, ""));
        EXPECT_EQ(form.frame_style(), c.frame) << c.style << " " << c.icons;
    }
}

// The geometry supplies the position and a fallback size, and each client dimension overrides its
// own side independently.
TEST(WindowDescription, ClientSizeComesFromClientWidthAndHeightOverTheGeometry) {
    const std::string geometry =
        property("geometry", "<rect><x>-5</x><y>7</y><width>300</width><height>200</height></rect>");
    TestForm plain(description(geometry, ""));
    EXPECT_EQ(plain.ClientWidth(), 300);
    EXPECT_EQ(plain.ClientHeight(), 200);
    // A negative coordinate is kept as it is, and with no Position setting the form is not
    // centred.
    EXPECT_EQ(plain.designed_position(), (Point{-5, 7}));
    EXPECT_FALSE(plain.centred_on_show());

    // ClientHeight is written ahead of the geometry and still wins, so the result does not depend
    // on the last setting read: the height is 120 rather than 200, while the width stays at the
    // geometry's 300.
    TestForm client(description(property("ClientHeight", "<number>120</number>", false) + geometry, ""));
    EXPECT_EQ(client.ClientWidth(), 300);
    EXPECT_EQ(client.ClientHeight(), 120);
}

}  // namespace
}  // namespace velmora
