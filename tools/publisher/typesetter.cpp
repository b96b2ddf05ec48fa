#include "tools/publisher/typesetter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "book/bookstyle.h"
#include "book/paraclasses.h"
#include "tools/publisher/hyphenation.h"

namespace {

constexpr uint16_t kAnchorMarkStyle = 3;
constexpr uint8_t kNoBreakSpace = 0xA0;
constexpr uint8_t kEmDash = 0x97;
constexpr uint8_t kHyphen = '-';
constexpr size_t kShortestHyphenatedWord = 5;

// The costs of the classic total-fit line breaker, in its own units.
constexpr double kLinePenalty = 10;
constexpr double kHyphenPenalty = 50;
constexpr double kBreakAfterPenalty = 50;  // after a hyphen or slash already in the text
constexpr double kDoubleHyphenDemerits = 10000;
constexpr double kFinalHyphenDemerits = 5000;
constexpr double kAdjacentFitnessDemerits = 10000;
// Lines that cannot be widened at all, and the limit of how loose a line can
// count: far above any line a reader would accept, so the breaker always
// prefers several somewhat loose lines to one that falls apart.
constexpr double kWorstBadness = 1e6;
// How far a space may stretch before a line counts as loose: its own width.
// (Spaces only grow; none can shrink, so lines run looser than in print.)
constexpr double kSpaceStretch = 1.0;
// Lines as loose as this are good enough to leave a paragraph unhyphenated.
constexpr double kPretolerance = 200;
// A ragged line may fall short by a third of its room before it counts as loose.
constexpr double kRaggedStretch = 1.0 / 3;

bool IsAsciiLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

double Badness(double shortfall, double stretch) {
    if (shortfall <= 0) return 0;
    if (stretch <= 0) return kWorstBadness;
    double ratio = shortfall / stretch;
    return std::min(100 * ratio * ratio * ratio, kWorstBadness);
}

// Very loose, loose, decent: lines of classes further apart than one next to
// each other look uneven.
int FitnessOf(double badness) { return badness > 99 ? 0 : badness > 12 ? 1 : 2; }

}  // namespace

struct TTypesetter::TSlot {
    enum TBreakKind : uint8_t {
        NoBreak,
        AtSpace,    // the line may end before this space, which is dropped
        AfterItem,  // the line may end after this item
        Hyphen,     // the line may end after this item with a hyphen added
        Forced,     // the line ends here; the slot itself is dropped
    };
    TItemDescription Item;
    int32_t Width = 0;
    TBreakKind Break = NoBreak;
    bool Stretches = false;     // a space that justification widens
    bool Hyphenatable = false;  // a letter of a word that may be hyphenated
    double Penalty = 0;
    bool Flagged = false;  // a break here leaves a hyphen at the line's end
    int32_t SourceLine = 0;
};

struct TTypesetter::TBreak {
    size_t End = 0;   // the line's items are slots [start, End)
    size_t Next = 0;  // the next line starts here
    int32_t Hyphen = 0;  // the width of a hyphen the break adds, 0 for none
    double Penalty = 0;
    bool Flagged = false;
    bool Forced = false;
};

TTypesetter::TTypesetter(TStyleSheet& styles, const std::vector<TImageDescription>& images, int32_t column,
                         THyphenator* hyphenator)
    : Styles(styles), Images(images), ColumnWidth(column), Hyphenator(hyphenator) {}

int32_t TTypesetter::ItemWidth(const TItemDescription& item, uint16_t lastCharStyle) {
    if (item.Style == StyleAnchorReference) return Styles.TextWidth(lastCharStyle, "0000");
    if (Styles.IsCharStyle(item.Style)) {
        if (item.Code == CodeZeroWidth) return 0;
        return Styles.CharWidth(item.Style, item.Code == CodeHiddenSpace ? uint8_t(' ') : uint8_t(item.Code));
    }
    if (item.Style == 1 || item.Style == 2 || item.Style >= BuiltInStyles) return Images.at(item.Code).Width;
    return 0;
}

// ---- From content to slots

// Spaces collapse into one, across anchor marks (which have no width); none
// begins a paragraph or a line after a forced break.
bool TTypesetter::FollowsSpaceOrBreak(const std::vector<TSlot>& slots) {
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
        if (slot->Item.Style == kAnchorMarkStyle && slot->Break == TSlot::NoBreak) continue;
        return slot->Break == TSlot::AtSpace || slot->Break == TSlot::Forced;
    }
    return true;
}

void TTypesetter::AddText(std::vector<TSlot>& slots, const TInline& piece) {
    const std::array<int32_t, 256>& widths = Styles.Widths(piece.Style);
    for (size_t i = 0; i < piece.Text.size(); ++i) {
        const auto c = static_cast<uint8_t>(piece.Text[i]);
        if (c == ' ' || c == '\n' || c == '\t') {
            if (FollowsSpaceOrBreak(slots)) continue;
            if (slots.back().Item.Style == StyleAnchorReference) {
                // Its four digits' room already spaces a shorter number from the next word.
                slots.back().Break = TSlot::AfterItem;
                continue;
            }
            TSlot space;
            space.Item = {CodeSpace, piece.Style};
            space.Width = widths[' '];
            space.Break = TSlot::AtSpace;
            space.Stretches = true;
            space.SourceLine = piece.SourceLine;
            slots.push_back(space);
            continue;
        }
        if (c < ' ' || c == 0x7F || c == CodeZeroWidth) throw std::logic_error("a control character reached the typesetter");
        TSlot slot;
        slot.Item = {c, piece.Style};
        slot.Width = widths[c];
        slot.SourceLine = piece.SourceLine;
        slot.Hyphenatable = piece.Hyphenate && IsAsciiLetter(c);
        const bool betweenLetters = i > 0 && i + 1 < piece.Text.size() &&
                                    IsAsciiLetter(uint8_t(piece.Text[i - 1])) && IsAsciiLetter(uint8_t(piece.Text[i + 1]));
        if (c == kHyphen && betweenLetters) {
            slot.Break = TSlot::AfterItem;
            slot.Penalty = kBreakAfterPenalty;
            slot.Flagged = true;
        } else if (c == kEmDash && i + 1 < piece.Text.size()) {
            slot.Break = TSlot::AfterItem;
        } else if (c == '/' && i + 1 < piece.Text.size() &&
                   std::isalnum(static_cast<unsigned char>(piece.Text[i + 1]))) {
            slot.Break = TSlot::AfterItem;
            slot.Penalty = kBreakAfterPenalty;
        }
        slots.push_back(slot);
    }
}

// Words of letters in one style, not capitalised (names stay whole), may be hyphenated.
void TTypesetter::Hyphenate(std::vector<TSlot>& slots) const {
    for (size_t i = 0; i < slots.size();) {
        size_t end = i;
        while (end < slots.size() && slots[end].Hyphenatable && slots[end].Item.Style == slots[i].Item.Style) ++end;
        const bool capital = slots[i].Item.Code >= 'A' && slots[i].Item.Code <= 'Z';
        if (end - i >= kShortestHyphenatedWord && !capital) {
            std::string word;
            for (size_t k = i; k < end; ++k) word += char(slots[k].Item.Code);
            for (size_t point : Hyphenator->Points(word)) {
                TSlot& before = slots[i + point - 1];
                if (before.Break != TSlot::NoBreak) continue;
                before.Break = TSlot::Hyphen;
                before.Penalty = kHyphenPenalty;
                before.Flagged = true;
            }
        }
        i = std::max(end, i + 1);
    }
}

// The reader measures a page reference as "0000" in the font it selected last,
// and draws it in that font: the item before it on its line is always a
// character of the text it belongs to, and the line never breaks between them.
void TTypesetter::AddPageReference(std::vector<TSlot>& slots, const TInline& piece, uint16_t contextStyle) {
    const bool charBefore = !slots.empty() && Styles.IsCharStyle(slots.back().Item.Style) &&
                            slots.back().Break != TSlot::Forced && slots.back().Item.Code != CodeHiddenSpace;
    if (!charBefore) {
        TSlot space;
        space.Item = {kNoBreakSpace, contextStyle};
        space.Width = Styles.CharWidth(contextStyle, kNoBreakSpace);
        space.SourceLine = piece.SourceLine;
        slots.push_back(space);
    }
    TSlot& before = slots.back();
    if (before.Break != TSlot::NoBreak) {
        before.Break = TSlot::NoBreak;
        before.Penalty = 0;
        before.Flagged = false;
    }
    TSlot reference;
    reference.Item = {piece.Code, StyleAnchorReference};
    reference.Width = Styles.TextWidth(before.Item.Style, "0000");
    reference.SourceLine = piece.SourceLine;
    slots.push_back(reference);
}

std::vector<TTypesetter::TSlot> TTypesetter::Slots(const TParagraphSpec& paragraph) {
    std::vector<TSlot> slots;
    uint16_t contextStyle = 0;
    for (const TInline& piece : paragraph.Content) {
        switch (piece.Kind) {
            case TInline::TKind::Text:
                contextStyle = piece.Style;
                AddText(slots, piece);
                break;
            case TInline::TKind::PageReference:
                AddPageReference(slots, piece, contextStyle ? contextStyle : piece.Style);
                break;
            case TInline::TKind::AnchorMark: {
                TSlot mark;
                mark.Item = {piece.Code, kAnchorMarkStyle};
                mark.SourceLine = piece.SourceLine;
                slots.push_back(mark);
                break;
            }
            case TInline::TKind::LineBreak: {
                while (!slots.empty() && slots.back().Break == TSlot::AtSpace) slots.pop_back();
                if (slots.empty()) break;
                TSlot forced;
                forced.Break = TSlot::Forced;
                forced.SourceLine = piece.SourceLine;
                slots.push_back(forced);
                break;
            }
        }
    }
    while (!slots.empty() && (slots.back().Break == TSlot::AtSpace || slots.back().Break == TSlot::Forced))
        slots.pop_back();
    return slots;
}

// ---- Choosing the breaks

bool TTypesetter::WordsFit(const std::vector<TSlot>& slots, int32_t firstRoom, int32_t room, bool report) const {
    size_t start = 0;
    bool firstWord = true;
    while (start < slots.size()) {
        size_t end = start;
        int32_t width = 0;
        while (end < slots.size() && slots[end].Break != TSlot::AtSpace && slots[end].Break != TSlot::Forced)
            width += slots[end++].Width;
        const int32_t limit = firstWord ? std::min(firstRoom, room) : room;
        if (width > limit) {
            // Too wide as a whole: it fits only if its own break points cut it into pieces that fit.
            int32_t piece = 0;
            bool fits = true;
            for (size_t k = start; k < end && fits; ++k) {
                piece += slots[k].Width;
                const bool breaks = slots[k].Break == TSlot::AfterItem || slots[k].Break == TSlot::Hyphen;
                if (breaks || k + 1 == end) {
                    const int32_t hyphen = slots[k].Break == TSlot::Hyphen && k + 1 < end
                                               ? Styles.CharWidth(slots[k].Item.Style, kHyphen)
                                               : 0;
                    fits = piece + hyphen <= room;
                    piece = 0;
                }
            }
            if (!fits && !report) return false;
            if (!fits) {
                std::string word;
                for (size_t k = start; k < end; ++k)
                    if (slots[k].Item.Style >= BuiltInStyles) word += char(slots[k].Item.Code);
                throw TSourceError(slots[start].SourceLine,
                                   "the word \"" + word + "\" is " + std::to_string(width) +
                                       " pixels wide, wider than the " + std::to_string(limit) +
                                       " pixels of its column");
            }
        }
        firstWord = false;
        start = end + 1;
    }
    return true;
}

std::optional<std::vector<TTypesetter::TBreak>> TTypesetter::Breaks(const std::vector<TSlot>& slots,
                                                                    const TParagraphSpec& paragraph, int32_t firstRoom,
                                                                    int32_t room, double tolerance) const {
    // Prefix sums of widths and of the stretch of widening spaces.
    const size_t n = slots.size();
    std::vector<int64_t> width(n + 1, 0);
    std::vector<double> stretch(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        width[i + 1] = width[i] + slots[i].Width;
        stretch[i + 1] = stretch[i] + (slots[i].Stretches ? kSpaceStretch * slots[i].Width : 0);
    }

    std::vector<TBreak> candidates;
    candidates.reserve(n / 2 + 1);
    for (size_t i = 0; i < n; ++i) {
        const TSlot& s = slots[i];
        switch (s.Break) {
            case TSlot::NoBreak: break;
            case TSlot::AtSpace: candidates.push_back({i, i + 1, 0, 0, false, false}); break;
            case TSlot::Forced: candidates.push_back({i, i + 1, 0, 0, false, true}); break;
            case TSlot::AfterItem: candidates.push_back({i + 1, i + 1, 0, s.Penalty, s.Flagged, false}); break;
            case TSlot::Hyphen:
                candidates.push_back({i + 1, i + 1, Styles.CharWidth(s.Item.Style, kHyphen), s.Penalty, s.Flagged, false});
                break;
        }
    }
    candidates.push_back({n, n, 0, 0, false, true});
    const size_t finalCandidate = candidates.size() - 1;

    // Every break chosen so far that a line may still start from, with what
    // its best way there cost; nodes remember the way back.
    struct TNode {
        long Previous = -1;
        long Candidate = -1;
    };
    struct TActive {
        size_t Next = 0;
        bool FirstLine = true;  // the line that starts here is the paragraph's first
        bool Flagged = false;
        int Fitness = 2;
        double Demerits = 0;
        size_t Node = 0;
    };
    std::vector<TNode> nodes{TNode{}};
    std::vector<TActive> active{TActive{}};
    const bool justified = paragraph.Alignment == AlignJustify;

    for (size_t c = 0; c < candidates.size(); ++c) {
        const TBreak& candidate = candidates[c];
        const bool last = c == finalCandidate;
        std::array<double, 3> best;
        best.fill(std::numeric_limits<double>::infinity());
        std::array<TActive, 3> found{};  // where the best way to this break of each fitness comes from
        size_t kept = 0;
        for (size_t a = 0; a < active.size(); ++a) {
            const TActive from = active[a];
            const int32_t lineRoom = from.FirstLine ? firstRoom : room;
            if (candidate.End > from.Next) {
                const int64_t natural = width[candidate.End] - width[from.Next];
                if (natural > lineRoom) continue;  // every later break is wider still: no longer active
                if (natural + candidate.Hyphen <= lineRoom) {
                    const double shortfall = double(lineRoom - natural - candidate.Hyphen);
                    double badness = 0;
                    if (justified) {
                        if (!last) badness = Badness(shortfall, stretch[candidate.End] - stretch[from.Next]);
                    } else if (!last || paragraph.Balanced) {
                        badness = Badness(shortfall, kRaggedStretch * lineRoom);
                    }
                    if (badness > tolerance) {
                        active[kept++] = from;
                        continue;
                    }
                    const int fitness = FitnessOf(badness);
                    double demerits = (kLinePenalty + badness) * (kLinePenalty + badness);
                    if (candidate.Penalty > 0) demerits += candidate.Penalty * candidate.Penalty;
                    if (candidate.Flagged && from.Flagged) demerits += kDoubleHyphenDemerits;
                    if (last && from.Flagged) demerits += kFinalHyphenDemerits;
                    if (std::abs(fitness - from.Fitness) > 1) demerits += kAdjacentFitnessDemerits;
                    const double total = from.Demerits + demerits;
                    if (total < best[size_t(fitness)]) {
                        best[size_t(fitness)] = total;
                        found[size_t(fitness)] = from;
                    }
                }
            }
            active[kept++] = from;
        }
        active.resize(candidate.Forced ? 0 : kept);
        for (size_t f = 0; f < best.size(); ++f) {
            if (best[f] == std::numeric_limits<double>::infinity()) continue;
            nodes.push_back({long(found[f].Node), long(c)});
            active.push_back({candidate.Next, false, candidate.Flagged, int(f), best[f], nodes.size() - 1});
        }
        if (active.empty() && !last) {
            if (tolerance < kWorstBadness) return std::nullopt;
            throw TSourceError(slots[std::min(candidate.End, n - 1)].SourceLine,
                               "the paragraph cannot be set in its column");
        }
    }

    // The best way to the end is among the breaks still active after the last one.
    const TActive* bestEnd = nullptr;
    for (const TActive& a : active)
        if (!bestEnd || a.Demerits < bestEnd->Demerits) bestEnd = &a;
    if (!bestEnd && tolerance < kWorstBadness) return std::nullopt;
    if (!bestEnd) throw TSourceError(slots.back().SourceLine, "the paragraph cannot be set in its column");
    std::vector<TBreak> breaks;
    for (long i = long(bestEnd->Node); nodes[size_t(i)].Previous >= 0; i = nodes[size_t(i)].Previous)
        breaks.push_back(candidates[size_t(nodes[size_t(i)].Candidate)]);
    std::reverse(breaks.begin(), breaks.end());
    return breaks;
}

// ---- Lines

std::vector<TItemDescription> TTypesetter::LabelItems(const TParagraphSpec& paragraph) {
    std::vector<TItemDescription> items;
    for (const TInline& piece : paragraph.Label)
        for (char c : piece.Text) items.push_back({static_cast<uint8_t>(c), piece.Style});
    return items;
}

int32_t TTypesetter::LabelWidth(const TParagraphSpec& paragraph) { return NaturalWidth(LabelItems(paragraph)); }

int32_t TTypesetter::NaturalWidth(const std::vector<TItemDescription>& items) {
    int32_t width = 0;
    uint16_t lastChar = 0;
    for (const TItemDescription& item : items) {
        width += ItemWidth(item, lastChar);
        if (Styles.IsCharStyle(item.Style)) lastChar = item.Style;
    }
    return width;
}

void TTypesetter::SetHeight(TLineDescription& line, int32_t leading) {
    int32_t ascent = 0, descent = 0;
    uint16_t lastChar = 0;
    for (const TItemDescription& item : line.Items) {
        if (Styles.IsCharStyle(item.Style)) lastChar = item.Style;
        plat::TFontMetrics m;
        if (Styles.IsCharStyle(item.Style) || (item.Style == StyleAnchorReference && lastChar)) {
            m = Styles.Metrics(lastChar);
        } else if (item.Style == 1 || item.Style == 2 || item.Style >= BuiltInStyles) {
            const TImageDescription& image = Images.at(item.Code);
            m.Ascent = image.Ascent;
            m.Descent = image.Height - image.Ascent;
        } else {
            continue;
        }
        ascent = std::max(ascent, m.Ascent);
        descent = std::max(descent, m.Descent);
    }
    line.Ascent = ascent + leading;
    line.Descent = descent;
    line.Height = line.Ascent + line.Descent;
}

// The page reference of a contents entry stands at the right edge: the line is
// justified with every space but the one before the reference made one that
// the reader does not widen.
void TTypesetter::FinishContentsLine(TLineDescription& line, int32_t room) {
    if (line.Items.size() < 2 || line.Items.back().Style != StyleAnchorReference) return;
    std::vector<TItemDescription> items = line.Items;
    for (size_t i = 0; i + 2 < items.size(); ++i)
        if (items[i].Code == CodeSpace && Styles.IsCharStyle(items[i].Style)) items[i].Code = kNoBreakSpace;
    TItemDescription& before = items[items.size() - 2];
    if (!Styles.IsCharStyle(before.Style)) return;
    if (before.Code != CodeSpace && before.Code != kNoBreakSpace) return;
    before.Code = CodeSpace;
    const int32_t width = NaturalWidth(items);
    if (width > room) return;
    line.Items = std::move(items);
    line.Width = width;
    line.Alignment = AlignJustify;
}

TLineDescription TTypesetter::MakeLine(const std::vector<TSlot>& slots, size_t from, const TBreak& end,
                                       const TParagraphSpec& paragraph, bool first, bool last) {
    TLineDescription line;
    line.Alignment = paragraph.Alignment == AlignJustify && last ? uint8_t(AlignLeft) : paragraph.Alignment;
    line.RightIndent = paragraph.RightIndent;
    line.LeftIndent = paragraph.LeftIndent;
    if (first) {
        line.Items = LabelItems(paragraph);
        line.Width = LabelWidth(paragraph);
        line.LeftIndent = std::max(0, paragraph.LeftIndent + paragraph.FirstIndent - line.Width);
    }
    for (size_t i = from; i < end.End; ++i) {
        line.Items.push_back(slots[i].Item);
        line.Width += slots[i].Width;
    }
    if (end.Hyphen > 0) {
        const uint16_t style = slots[end.End - 1].Item.Style;
        line.Items.push_back({kHyphen, style});
        line.Width += Styles.CharWidth(style, kHyphen);
    }
    if (last && paragraph.ContentsEntry)
        FinishContentsLine(line, ColumnWidth - line.LeftIndent - line.RightIndent);
    SetHeight(line, paragraph.Leading);
    return line;
}

std::vector<TLineDescription> TTypesetter::Set(const TParagraphSpec& paragraph) {
    std::vector<TSlot> slots = Slots(paragraph);
    if (slots.empty()) return {};
    const int32_t labelWidth = LabelWidth(paragraph);
    const int32_t room = ColumnWidth - paragraph.LeftIndent - paragraph.RightIndent;
    const int32_t firstIndent = std::max(0, paragraph.LeftIndent + paragraph.FirstIndent - labelWidth);
    const int32_t firstRoom = ColumnWidth - firstIndent - labelWidth - paragraph.RightIndent;
    if (room <= 0 || firstRoom <= 0)
        throw TSourceError(slots.front().SourceLine, "the text is indented so far that its column has no room");
    // As a good typesetter does: first without hyphenation, accepting only
    // lines that are not loose; only a paragraph that cannot be set so is
    // hyphenated and set again with every line allowed.
    std::optional<std::vector<TBreak>> breaks;
    if (WordsFit(slots, firstRoom, room, false)) breaks = Breaks(slots, paragraph, firstRoom, room, kPretolerance);
    if (!breaks) {
        if (Hyphenator) Hyphenate(slots);
        WordsFit(slots, firstRoom, room, true);
        breaks = Breaks(slots, paragraph, firstRoom, room, kWorstBadness);
    }
    std::vector<TLineDescription> lines;
    size_t from = 0;
    for (size_t i = 0; i < breaks->size(); ++i) {
        lines.push_back(MakeLine(slots, from, (*breaks)[i], paragraph, i == 0, i + 1 == breaks->size()));
        from = (*breaks)[i].Next;
    }
    return lines;
}

std::vector<TLineDescription> TTypesetter::SetVerbatim(const std::string& text, uint16_t style, int32_t leftIndent,
                                                       int32_t rightIndent, int32_t hang, int32_t leading,
                                                       int32_t sourceLine) {
    std::vector<TLineDescription> lines;
    const std::string shown = text.empty() ? std::string(" ") : text;  // an empty line keeps its height
    TLineDescription line;
    line.LeftIndent = leftIndent;
    for (char c : shown) {
        const int32_t width = Styles.CharWidth(style, static_cast<uint8_t>(c));
        if (!line.Items.empty() && line.Width + width > ColumnWidth - line.LeftIndent - rightIndent) {
            // Continue after the last space on the line, or right here in a word without one.
            auto space = std::find_if(line.Items.rbegin(), line.Items.rend(),
                                      [](const TItemDescription& item) { return item.Code == CodeSpace; });
            TLineDescription next;
            next.LeftIndent = leftIndent + hang;
            if (space != line.Items.rend() && space != line.Items.rbegin() + long(line.Items.size()) - 1) {
                next.Items.assign(space.base(), line.Items.end());
                line.Items.erase(space.base() - 1, line.Items.end());
            }
            line.Width = NaturalWidth(line.Items);
            next.Width = NaturalWidth(next.Items);
            lines.push_back(std::move(line));
            line = std::move(next);
        }
        if (line.Width + width > ColumnWidth - line.LeftIndent - rightIndent)
            throw TSourceError(sourceLine, "the code is indented so far that its column has no room");
        line.Items.push_back({static_cast<uint8_t>(c), style});
        line.Width += width;
    }
    lines.push_back(std::move(line));
    for (TLineDescription& l : lines) {
        l.Alignment = AlignLeft;
        l.RightIndent = rightIndent;
        SetHeight(l, leading);
    }
    return lines;
}

TLineDescription TTypesetter::PictureLine(uint16_t image, uint16_t style, int32_t above, int32_t below) const {
    const TImageDescription& picture = Images.at(image);
    TLineDescription line;
    line.Alignment = AlignCentre;
    line.Items = {{image, style}};
    line.Width = picture.Width;
    line.Ascent = above + picture.Ascent;
    line.Descent = below + picture.Height - picture.Ascent;
    line.Height = line.Ascent + line.Descent;
    return line;
}

TLineDescription TTypesetter::Space(int32_t height) {
    TLineDescription line;
    line.Ascent = line.Height = height;
    return line;
}
