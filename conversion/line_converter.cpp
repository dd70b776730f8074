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

enum class Form { None, Item, LargeItem, Heading, MenuEnd };

} // namespace

void AppendConvertedLine(std::string& out, std::string_view line, bool withTarget,
                         std::string_view frame, ConvertScratch& scratch) {
    std::string& label = scratch.label;
    std::string& address = scratch.address;
    label.clear();
    address.clear();
    WorkingCopy work(scratch.work, line);

    // Each step is its own test on the working copy; the last one that matches decides.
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

    auto link = [&] {
        out += address;
        if (withTarget) {
            out += "\" TARGET=\"";
            out += frame;
        }
        out += "\">";
        out += label;
    };
    switch (form) {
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
        out += label;
        out += "</FONT><UL>";
        break;
    case Form::MenuEnd:
        out += "</UL>";
        break;
    }
}

std::string ConvertLine(std::string_view line, bool withTarget) {
    std::string out;
    ConvertScratch scratch;
    AppendConvertedLine(out, line, withTarget, TargetFrame, scratch);
    return out;
}

} // namespace tarvanel
