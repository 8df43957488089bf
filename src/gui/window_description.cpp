/*
 * Turns the XML bytes of a window description into a WindowDescription. Expat's callbacks first
 * build a tree of elements, which is then walked to pick out the class name, the window's
 * properties, its components and the tab order. Values are converted to their types on the way,
 * and malformed input ends in an Error rather than a partial result. The tree lives only during
 * the call; the result keeps its own copies.
 */
#include "gui/window_description.h"

#include <expat.h>

#include <charconv>
#include <map>
#include <memory>

#include "core/error.h"

namespace velmora {
namespace {

[[noreturn]] void refuse(const std::string& what) { throw Error("Window description: " + what); }

// An element of the description as read: its tag, attributes, text and children.
struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<std::unique_ptr<Element>> children;

    // Looks at direct children only and returns the first match in document order. The pointer is
    // good only as long as this element lives.
    const Element* child(const std::string& name) const {
        for (const auto& c : children)
            if (c->tag == name)
                return c.get();
        return nullptr;
    }
    // A missing attribute and an empty one give the same empty string, so callers test for both
    // with empty().
    std::string attribute(const std::string& name) const {
        auto found = attributes.find(name);
        return found == attributes.end() ? std::string() : found->second;
    }
};

// Descriptions are a few levels deep; a deeper one is refused before it costs anything.
constexpr std::size_t kMaxDepth = 32;

struct TreeBuilder {
    Element root;
    // The path from the root to the innermost element still open. The raw pointers stay valid
    // while siblings are added, because the children are held by unique_ptr and a growing vector
    // moves only those pointers.
    std::vector<Element*> open;
    bool too_deep = false;
    XML_Parser parser = nullptr;

    static void start(void* data, const XML_Char* tag, const XML_Char** attributes) {
        auto& self = *static_cast<TreeBuilder*>(data);
        // With 32 elements open, the next start tag stops the parser for good. The flag lets
        // parse() name the depth as the reason instead of expat's general "aborted" error.
        if (self.open.size() >= kMaxDepth) {
            self.too_deep = true;
            XML_StopParser(self.parser, XML_FALSE);
            return;
        }
        Element* element = &self.root;
        // The document's outermost element fills root itself; later ones are appended to the
        // innermost open element.
        if (!self.open.empty()) {
            self.open.back()->children.push_back(std::make_unique<Element>());
            element = self.open.back()->children.back().get();
        }
        element->tag = tag;
        // Expat passes names and values alternately in one array ended by a null pointer, hence
        // the steps of two.
        for (const XML_Char** a = attributes; *a; a += 2)
            element->attributes[a[0]] = a[1];
        self.open.push_back(element);
    }
    static void end(void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->open.pop_back(); }
    // Expat may deliver one run of text in several calls, so it is appended, never assigned.
    // Whitespace between child elements collects in their parent's text as well.
    static void text(void* data, const XML_Char* chars, int length) {
        auto& self = *static_cast<TreeBuilder*>(data);
        if (!self.open.empty())
            self.open.back()->text.append(chars, std::size_t(length));
    }
};

Element parse(std::span<const unsigned char> xml) {
    TreeBuilder builder;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                         &XML_ParserFree);
    if (!parser)
        throw Error("Out of memory");
    builder.parser = parser.get();
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), &TreeBuilder::start, &TreeBuilder::end);
    XML_SetCharacterDataHandler(parser.get(), &TreeBuilder::text);

    // Parsed in pieces so that a description of any size passes expat's int lengths.
    constexpr std::size_t kPiece = 1 << 20;
    std::size_t done = 0;
    // The body runs at least once, so empty input still reaches expat as a final piece of length 0
    // and is refused as a document without an element. An input of 2.5 MiB goes in as 1, 1 and 0.5
    // MiB, with only the third marked as last.
    do {
        const std::size_t piece = std::min(kPiece, xml.size() - done);
        const bool last = done + piece == xml.size();
        if (XML_Parse(parser.get(), reinterpret_cast<const char*>(xml.data() + done), int(piece), last) !=
            XML_STATUS_OK) {
            if (builder.too_deep)
                refuse("elements nested too deeply");
            refuse("line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                   XML_ErrorString(XML_GetErrorCode(parser.get())));
        }
        done += piece;
    } while (done < xml.size());
    return std::move(builder.root);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Accepts a whole decimal int with whitespace around it: " -42 " gives -42. Empty text, "42px",
// "+5" and a value outside int's range are all refused.
int to_int(const std::string& text) {
    const std::string digits = trimmed(text);
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end)
        refuse("\"" + text + "\" is not a number");
    return value;
}

int rect_part(const Element& rect, const char* name) {
    const Element* part = rect.child(name);
    if (!part)
        refuse(std::string("a rectangle has no \"") + name + "\"");
    return to_int(part->text);
}

DescribedProperty read_property(const Element& property) {
    DescribedProperty result;
    result.name = property.attribute("name");
    if (result.name.empty())
        refuse("a property has no name");
    // Only an explicit stdset of "0" makes a property non-standard; without the attribute it is
    // standard.
    result.standard = property.attribute("stdset") != "0";
    // Only child elements are counted, so line breaks and indentation around the value do no harm.
    // The check also makes the front() below valid.
    if (property.children.size() != 1)
        refuse("property \"" + result.name + "\" does not hold exactly one value");
    const Element& value = *property.children.front();
    // Text is kept exactly as written, including surrounding whitespace, and a set stays one
    // string that is not split into its members.
    if (value.tag == "string" || value.tag == "set") {
        result.value = value.text;
    } else if (value.tag == "enum") {
        // Only the part after the last "::" is kept, so "Frame::Shape::Box" becomes "Box"; a name
        // without a scope is kept whole.
        const auto colons = value.text.rfind("::");
        result.value = colons == std::string::npos ? value.text : value.text.substr(colons + 2);
    } else if (value.tag == "number") {
        result.value = to_int(value.text);
    } else if (value.tag == "bool") {
        if (value.text == "true")
            result.value = true;
        else if (value.text == "false")
            result.value = false;
        else
            refuse("\"" + value.text + "\" is not true or false");
    } else if (value.tag == "rect") {
        // The braces evaluate from left to right, so a rectangle lacking several parts is refused
        // for the first one missing in this order.
        result.value = Bounds{rect_part(value, "x"), rect_part(value, "y"), rect_part(value, "width"),
                              rect_part(value, "height")};
    } else {
        refuse("property \"" + result.name + "\" has a value of unknown type \"" + value.tag + "\"");
    }
    return result;
}

}  // namespace

WindowDescription read_window_description(std::span<const unsigned char> xml) {
    const Element ui = parse(xml);
    if (ui.tag != "ui")
        refuse("the document is not a <ui>");
    WindowDescription description;
    const Element* class_name = ui.child("class");
    if (!class_name || class_name->text.empty())
        refuse("no window class is named");
    description.class_name = class_name->text;

    // Only the first top-level widget is read as the window; any further ones are ignored.
    const Element* window = ui.child("widget");
    if (!window)
        refuse("no window is described");
    description.name = window->attribute("name");
    // Properties and components keep their document order. Children with other tags are skipped
    // without an error.
    for (const auto& e : window->children) {
        if (e->tag == "property") {
            description.properties.push_back(read_property(*e));
        } else if (e->tag == "widget") {
            DescribedComponent component{e->attribute("class"), e->attribute("name"), {}};
            if (component.kind.empty() || component.name.empty())
                refuse("a component without kind or name");
            for (const auto& p : e->children) {
                // Components form a flat list directly under the window, so a nested widget is
                // refused instead of being dropped unnoticed.
                if (p->tag == "property")
                    component.properties.push_back(read_property(*p));
                else if (p->tag == "widget")
                    refuse("\"" + component.name + "\" holds components of its own");
            }
            description.components.push_back(std::move(component));
        }
    }
    // The tab order is optional and stays empty without this element. The names are taken as
    // written and are not matched against the components here.
    if (const Element* tabstops = ui.child("tabstops"))
        for (const auto& t : tabstops->children)
            if (t->tag == "tabstop")
                description.tab_order.push_back(t->text);
    return description;
}

}  // namespace velmora
