// Where the UI description puts things: the design-pixel rects of the main template's
// views, found by control tag or custom-view name, so that the tests and the tools can
// point the mouse at a knob or a page tab however the layout changes.
#pragma once

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

// A rectangle in design pixels, taken from a view's origin and size attributes.
struct DesignRect
{
    double left = 0, top = 0, width = 0, height = 0;
    double centreX() const { return left + width / 2; }
    double centreY() const { return top + height / 2; }
};

// One view element with all of its attributes as written, its rectangle made absolute by adding
// the origins of the views that enclose it, and the template it belongs to (empty outside any
// template).
struct LayoutView
{
    std::map<std::string, std::string> attributes;
    DesignRect rect;   // absolute, in design pixels
    std::string templateName;
};

class UiLayout
{
public:
    // If the file is missing or unreadable, the text is empty, nothing is parsed and empty()
    // returns true.
    explicit UiLayout(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        parse(text.str());
    }

    bool empty() const { return views_.empty(); }
    const std::vector<LayoutView>& views() const { return views_; }
    // Other elements by element name ("bitmap", "control-tag", "font", "template"): their
    // attributes.
    std::vector<std::map<std::string, std::string>> elements(const std::string& name) const
    {
        std::vector<std::map<std::string, std::string>> found;
        // Elements come back in document order. Templates are included, but views are never stored
        // here.
        for (const auto& [element, attributes] : elements_)
            if (element == name)
                found.push_back(attributes);
        return found;
    }

    // The first view of a template with this attribute value.
    std::optional<LayoutView> find(const std::string& templateName, const std::string& attribute,
                                   const std::string& value, const std::string& customViewName = {}) const
    {
        for (const LayoutView& view : views_) {
            if (view.templateName != templateName)
                continue;
            auto it = view.attributes.find(attribute);
            if (it == view.attributes.end() || it->second != value)
                continue;
            // With a custom view name given, the view must also carry a matching custom-view-name
            // attribute.
            if (!customViewName.empty()) {
                auto cv = view.attributes.find("custom-view-name");
                if (cv == view.attributes.end() || cv->second != customViewName)
                    continue;
            }
            return view;
        }
        return std::nullopt;
    }

private:
    // Parses "x,y" into two numbers: "10, 20" gives {10, 20}, because stod skips leading spaces.
    // Text without a comma gives {0, 0}, while non-numeric parts make stod throw
    // std::invalid_argument.
    static std::pair<double, double> pair(const std::string& text)
    {
        const auto comma = text.find(',');
        if (comma == std::string::npos)
            return {0, 0};
        return {std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
    }

    void parse(const std::string& xml)
    {
        std::string currentTemplate;
        std::vector<std::pair<double, double>> origins;
        std::size_t pos = 0;
        // This is a plain scan from each '<' to the next '>', with no XML parser. Comments,
        // declarations and unknown elements are read as tags and then skipped by the name filter
        // below.
        while ((pos = xml.find('<', pos)) != std::string::npos) {
            const std::size_t end = xml.find('>', pos);
            if (end == std::string::npos)
                break;
            const std::string tag = xml.substr(pos + 1, end - pos - 1);
            pos = end + 1;
            // A closing view pops the origin its opening tag pushed. Self-closing views push
            // nothing, so the stack stays balanced.
            if (tag.rfind("/view", 0) == 0) {
                if (!origins.empty())
                    origins.pop_back();
                continue;
            }
            if (tag.rfind("/template", 0) == 0) {
                currentTemplate.clear();
                origins.clear();
                continue;
            }
            const bool isTemplate = tag.rfind("template ", 0) == 0;
            // The trailing space means only tags with attributes count, so a bare "<view>" is
            // skipped.
            const bool isView = tag.rfind("view ", 0) == 0;
            const std::string element = tag.substr(0, tag.find(' '));
            if (!isTemplate && !isView && element != "bitmap" && element != "control-tag" && element != "font")
                continue;
            std::map<std::string, std::string> attributes;
            std::size_t a = tag.find(' ');
            while (a != std::string::npos) {
                // Each name runs from a space to the next '="', and its value runs to the
                // following quote. The next attribute search starts after that quote.
                const std::size_t eq = tag.find("=\"", a);
                if (eq == std::string::npos)
                    break;
                const std::size_t close = tag.find('"', eq + 2);
                std::string name = tag.substr(a + 1, eq - a - 1);
                while (!name.empty() && name.front() == ' ')
                    name.erase(name.begin());
                attributes[name] = tag.substr(eq + 2, close - eq - 2);
                a = tag.find(' ', close);
            }
            if (!isView)
                elements_.emplace_back(element, attributes);
            if (!isTemplate && !isView)
                continue;
            if (isTemplate) {
                currentTemplate = attributes["name"];
                // Each template restarts the origin stack at (0, 0), so views are placed relative
                // to their template.
                origins.assign(1, {0.0, 0.0});
                continue;
            }
            const auto [ox, oy] = pair(attributes["origin"]);
            const auto [w, h] = pair(attributes["size"]);
            // Example: a view with origin "10,20" inside the template, containing a child with
            // origin "5,5", puts the child at 15,25.
            const auto [px, py] = origins.empty() ? std::pair<double, double>{0, 0} : origins.back();
            LayoutView view{attributes, {px + ox, py + oy, w, h}, currentTemplate};
            views_.push_back(view);
            const bool selfClosing = !tag.empty() && tag.back() == '/';
            if (!selfClosing)
                origins.push_back({px + ox, py + oy});
        }
    }

    std::vector<LayoutView> views_;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> elements_;
};

}   // namespace radiruzadir::vadorudeda::testhost
