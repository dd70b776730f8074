#include "line_converter.h"

#include "target_frame.h"

namespace tarvanel {
namespace {

using Position = long long; // 1-based; 0 when absent

class WorkingCopy {
  public:
    WorkingCopy(std::string& text, std::string_view line) : text_(text) { text_.assign(line); }

    Position position(std::string_view piece) const {
        const auto i = text_.find(piece);
        return i == std::string::npos ? 0 : static_cast<Position>(i) + 1;
    }
    bool contains(std::string_view piece) const { return text_.find(piece) != std::string::npos; }

    // Appends characters from to to (1-based, both included); nothing when to < from.
    void collect(std::string& into, Position from, Position to) const {
        if (from < 1) {
            from = 1;
        }
        if (to < from) {
            return;
        }
        into.append(text_, static_cast<std::size_t>(from - 1),
                    static_cast<std::size_t>(to - from + 1));
    }

    // The label runs from after the first blank to before the first comma; the address
    // lies between the first two bars, and the first bar is removed on the way.
    void collectLabelAndAddress(std::string& label, std::string& address) {
        collect(label, position(" ") + 1, position(",") - 1);
        const Position bar = position("|");
        if (bar > 0) {
            text_.erase(static_cast<std::size_t>(bar - 1), 1);
        }
        collect(address, bar, position("|") - 1);
    }

  private:
    std::string& text_;
};

using Form = LineForm;
using Converted = LineParts;

// Applies the marker steps one after another to a working copy: each step tests the
// copy as the earlier steps left it and adds to the shared label and address, and the
// last step that matches decides the form.
Converted ConvertStepwise(std::string_view line, ConvertScratch& scratch) {
    std::string& label = scratch.label;
    std::string& address = scratch.address;
    label.clear();
    address.clear();
    WorkingCopy work(scratch.work, line);

    Form form = Form::None;
    if (work.contains("<ITEM")) {
        work.collectLabelAndAddress(label, address);
        form = Form::Item;
    }
    if (work.contains("<MENU")) {
        work.collectLabelAndAddress(label, address);
        form = address == "*" ? Form::Heading : Form::LargeItem;
    }
    if (work.contains("</MENU>")) {
        form = Form::MenuEnd;
    }
    if (work.contains("<SHOW")) {
        const Position bar = work.position("|");
        work.collect(address, work.position("=") + 1, bar - 1);
        work.collect(label, bar + 1, work.position(">") - 1);
        form = Form::Item;
    }
    return {form, label, address};
}

constexpr auto npos = std::string_view::npos;

// The bytes from index from up to before index end; empty when end is npos or not
// past from.
std::string_view Between(std::string_view line, std::size_t from, std::size_t end) {
    return end != npos && end > from ? line.substr(from, end - from) : std::string_view();
}

struct Markers {
    bool item = false;
    bool menu = false;
    bool menuEnd = false;
    bool show = false;
    bool nearBar = false; // a '<' in the six bytes before the bar at bar
};

Markers FindMarkers(std::string_view line, std::size_t bar) {
    Markers found;
    for (std::size_t at = line.find('<'); at != npos; at = line.find('<', at + 1)) {
        const std::string_view rest = line.substr(at);
        found.item = found.item || rest.starts_with("<ITEM");
        found.menu = found.menu || rest.starts_with("<MENU");
        found.menuEnd = found.menuEnd || rest.starts_with("</MENU>");
        found.show = found.show || rest.starts_with("<SHOW");
        found.nearBar = found.nearBar || (bar != npos && at < bar && at + 6 >= bar);
    }
    return found;
}

// Gives the same result as ConvertStepwise, read straight off the line, for every
// line whose steps cannot see each other's work; returns false for the others. Those
// are the lines with both an item and a menu marker, with a show marker after either
// (its step adds to their label and address), or where removing the first bar could
// join a new marker out of the bytes around it.
bool ConvertDirect(std::string_view line, Converted& result) {
    const std::size_t bar = line.find('|');
    const Markers found = FindMarkers(line, bar);
    if (found.item || found.menu) {
        // A marker joined by removing the bar would start with a '<' at most six
        // bytes before it; markers themselves hold no bar, so none can be broken.
        if ((found.item && found.menu) || found.show || found.nearBar) {
            return false;
        }
        const std::size_t blank = line.find(' ');
        result.label = Between(line, blank == npos ? 0 : blank + 1, line.find(','));
        // The address ends at the bar after the removed one.
        result.address =
            bar == npos ? std::string_view() : Between(line, bar + 1, line.find('|', bar + 1));
        if (found.menuEnd) {
            result.form = Form::MenuEnd;
        } else if (found.item) {
            result.form = Form::Item;
        } else {
            result.form = result.address == "*" ? Form::Heading : Form::LargeItem;
        }
        return true;
    }
    if (found.show) {
        const std::size_t equals = line.find('=');
        result.address =
            bar == npos ? std::string_view() : Between(line, equals == npos ? 0 : equals + 1, bar);
        result.label = Between(line, bar == npos ? 0 : bar + 1, line.find('>'));
        result.form = Form::Item;
    } else if (found.menuEnd) {
        result.form = Form::MenuEnd;
    }
    return true;
}

void AppendHtml(std::string& out, const Converted& line, bool withTarget, std::string_view frame) {
    auto link = [&] {
        out += line.address;
        if (withTarget) {
            out += "\" TARGET=\"";
            out += frame;
        }
        out += "\">";
        out += line.label;
    };
    switch (line.form) {
    case Form::None:
        break;
    case Form::Item:
        out += "<LI><A HREF=\"";
        link();
        out += "</A></LI>";
        break;
    case Form::LargeItem:
        out += "<LI><FONT SIZE=+2><A HREF=\"";
        link();
        out += "</A></FONT></LI>";
        break;
    case Form::Heading:
        out += "<BR><FONT SIZE=+2>";
        out += line.label;
        out += "</FONT><UL>";
        break;
    case Form::MenuEnd:
        out += "</UL>";
        break;
    }
}

} // namespace

LineParts ParseDataLine(std::string_view line, ConvertScratch& scratch) {
    Converted converted;
    if (!ConvertDirect(line, converted)) {
        converted = ConvertStepwise(line, scratch);
    }
    return converted;
}

void AppendConvertedLine(std::string& out, std::string_view line, bool withTarget,
                         std::string_view frame, ConvertScratch& scratch) {
    AppendHtml(out, ParseDataLine(line, scratch), withTarget, frame);
}

void AppendConvertedLineStepwise(std::string& out, std::string_view line, bool withTarget,
                                 std::string_view frame, ConvertScratch& scratch) {
    AppendHtml(out, ConvertStepwise(line, scratch), withTarget, frame);
}

std::string ConvertLine(std::string_view line, bool withTarget) {
    std::string out;
    ConvertScratch scratch;
    AppendConvertedLine(out, line, withTarget, TargetFrame, scratch);
    return out;
}

} // namespace tarvanel
