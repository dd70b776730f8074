#include "stepwise_converter.h"

namespace tarvanel::testing {
namespace {

using Position = long long; // 1-based; 0 when absent

class WorkingCopy {
  public:
    explicit WorkingCopy(std::string_view line) : text_(line) {}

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
    std::string text_;
};

} // namespace

void AppendConvertedLineStepwise(std::string& out, std::string_view line, bool withTarget,
                                 std::string_view frame) {
    std::string label;
    std::string address;
    WorkingCopy work(line);
    LineForm form = LineForm::None;
    if (work.contains("<ITEM")) {
        work.collectLabelAndAddress(label, address);
        form = LineForm::Item;
    }
    if (work.contains("<MENU")) {
        work.collectLabelAndAddress(label, address);
        form = address == "*" ? LineForm::Heading : LineForm::LargeItem;
    }
    if (work.contains("</MENU>")) {
        form = LineForm::MenuEnd;
    }
    if (work.contains("<SHOW")) {
        const Position bar = work.position("|");
        work.collect(address, work.position("=") + 1, bar - 1);
        work.collect(label, bar + 1, work.position(">") - 1);
        form = LineForm::Item;
    }
    AppendHtml(out, {form, label, address}, withTarget, frame);
}

} // namespace tarvanel::testing
