/*
 * Parses Markdown with cmark and flattens the resulting tree into the ordered block list of a
 * TDocument. TWalker visits the tree depth first; block handlers build a TBlock and pass it to
 * Emit, which stamps it with the lists, quotes and alignment open at that moment, so nesting
 * survives only as data on each block. Inline content is gathered into spans of the current block,
 * and a picture cuts that block in two. Anchors and link targets are collected on the way and
 * compared after the walk, so a link may point forward. Input that cannot be represented raises
 * TSourceError with a source line.
 */
#include "tools/publisher/document.h"

#include <cmark.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "tools/publisher/booktext.h"
#include "tools/publisher/htmltags.h"
#include "tools/publisher/sourceerror.h"

namespace {

// List labels are built from these bytes directly and never pass through BookText, unlike the text
// of the document.
constexpr const char* kBullet = "\x95";
constexpr const char* kInnerBullet = "\xB7";
// Distance between tab stops in code blocks, in characters of the expanded line.
constexpr size_t kCodeTabWidth = 4;

using TNodeOwner = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;

// cmark returns null for a node that carries no literal, and a std::string must not be built from
// null, so that case becomes an empty string.
std::string Literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? text : "";
}

int32_t StartLine(cmark_node* node) { return static_cast<int32_t>(cmark_node_get_start_line(node)); }

// Strips white space from both ends; text that is nothing but white space becomes empty, which
// IsBlank and HasText rely on. The casts to unsigned char matter because std::isspace is undefined
// for negative values, which bytes above 0x7F have where char is signed.
std::string TrimmedText(std::string text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && space(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// Value of one hexadecimal digit in either case, or -1 for another character, so a caller can test
// and convert with the same function.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parser writes link destinations percent-encoded; names and file names are plain.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both characters after the percent sign must exist and be hexadecimal; otherwise the sign
        // is kept as it stands. In "a%20b" the sign at index 1 yields 2 * 16 + 0 = 32, a space,
        // and i moves past the digits to "b". "50%" comes back unchanged.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "scheme:rest", the scheme a letter and then letters, digits, "+", "-" or ".".
bool HasScheme(std::string_view url) {
    const size_t colon = url.find(':');
    // A scheme needs something on both sides of its colon: "mailto:" alone fails, and so does a
    // relative path such as "pictures/a.png", which has no colon. A file name such as "a:b.png"
    // does count as having a scheme.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    return std::all_of(url.begin(), url.begin() + long(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// "Heading {#name}": the heading's text and the name; none without a name.
std::optional<std::pair<std::string, std::string>> ExplicitAnchor(const std::string& text) {
    const std::string trimmed = TrimmedText(text);
    // Searching from the end lets a heading contain an earlier "{#" in its text; just the last one
    // can open the name.
    const size_t open = trimmed.rfind("{#");
    if (open == std::string::npos || !trimmed.ends_with('}')) return std::nullopt;
    // The 3 stands for "{#" and the closing brace. For "Setup {#install}" the length is 16 and
    // open is 6, so 16 - 6 - 3 = 7 characters from index 8 give "install". The closing brace
    // checked above lies after "{#", so the subtraction cannot go below zero.
    const std::string name = trimmed.substr(open + 2, trimmed.size() - open - 3);
    const bool plain = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '{' || c == '}';
    });
    if (!plain) return std::nullopt;
    return std::make_pair(TrimmedText(trimmed.substr(0, open)), name);
}

// "\vspace{N}" or "\vspace{Npx}", N of one to four digits.
std::optional<int32_t> VerticalSpace(const std::string& text) {
    constexpr std::string_view kCommand = "\\vspace{";
    if (!text.starts_with(kCommand) || !text.ends_with('}')) return std::nullopt;
    std::string number = TrimmedText(text.substr(kCommand.size(), text.size() - kCommand.size() - 1));
    if (number.ends_with("px")) number = TrimmedText(number.substr(0, number.size() - 2));
    // The limit of four digits keeps the value at 9999 or below, so std::stoi cannot overflow, and
    // the digit test rules out signs and fractions.
    if (number.empty() || number.size() > 4 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::stoi(number);
}

// The single tag in the text, or nothing when the tags cannot be read or their number is not one.
// Callers use it to match an exact form and refuse the rest.
std::optional<THtmlTag> OnlyTag(const std::string& html) {
    std::optional<std::vector<THtmlTag>> tags = ReadHtmlTags(html);
    if (!tags || tags->size() != 1) return std::nullopt;
    return tags->front();
}

// <a id="name"> or <a name="name">; whole, with its </a> or written <a id="name"/>.
std::optional<std::string> AnchorTag(const std::string& html, bool whole) {
    std::optional<std::vector<THtmlTag>> tags = ReadHtmlTags(html);
    if (!tags || tags->empty() || tags->size() > 2) return std::nullopt;
    const THtmlTag& open = tags->front();
    if (open.Name != "a" || open.Closing) return std::nullopt;
    // An id wins over a name when both are present. An empty id is refused without falling back to
    // the name.
    auto name = open.Attributes.find("id");
    if (name == open.Attributes.end()) name = open.Attributes.find("name");
    if (name == open.Attributes.end() || name->second.empty()) return std::nullopt;
    if (tags->size() == 2 && !(tags->back().Name == "a" && tags->back().Closing)) return std::nullopt;
    if (whole && tags->size() != 2 && !html.ends_with("/>")) return std::nullopt;
    return name->second;
}

// A heading's anchor as GitHub names it: lower case, spaces become hyphens,
// punctuation other than hyphens and underscores goes.
std::string Slug(std::string_view text) {
    std::string slug;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u) || c == '-' || c == '_') slug += static_cast<char>(std::tolower(u));
        else if (c == ' ') slug += '-';
    }
    return slug;
}

// Collects the text below a node without its styling, descending into emphasis and links. A line
// break counts as a space, so words on either side stay apart. Inline HTML has no children and so
// adds nothing.
std::string PlainText(cmark_node* node) {
    std::string text;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        const cmark_node_type type = cmark_node_get_type(child);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) text += Literal(child);
        else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) text += ' ';
        else text += PlainText(child);
    }
    return text;
}

// True for a text node of white space alone, which may trail the link in a contents entry.
bool IsBlank(cmark_node* node) {
    return cmark_node_get_type(node) == CMARK_NODE_TEXT && TrimmedText(Literal(node)).empty();
}

// A list item that ends with a link without text: an entry of a table of contents.
bool IsContentsItem(cmark_node* item) {
    cmark_node* paragraph = cmark_node_first_child(item);
    if (!paragraph || cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH) return false;
    cmark_node* last = cmark_node_last_child(paragraph);
    while (last && IsBlank(last)) last = cmark_node_previous(last);
    if (!last || cmark_node_get_type(last) != CMARK_NODE_LINK || cmark_node_first_child(last)) return false;
    const char* url = cmark_node_get_url(last);
    return url && url[0] == '#';
}

// The style inherited from the enclosing inline nodes. Each nested level changes a copy, so the
// style ends with its node and nothing has to be restored. Link is empty outside a link.
struct TInlineState {
    bool Italic = false;
    bool Bold = false;
    std::string Link;
};

// Holds the state of one walk: the containers, alignments and list label in force, and the anchors
// and links met so far. Children and Block recurse through the tree, and every finished block
// leaves through Emit.
class TWalker {
public:
    explicit TWalker(const std::filesystem::path& folder) : Folder(folder) {}

    // Call once per walker, since the document is moved out at the end. The checks have to wait
    // until the whole tree is visited: a div may close in a later HTML block, and a link may
    // precede its anchor. With several divs open, the innermost is reported.
    TDocument Walk(cmark_node* document) {
        Children(document);
        if (!Alignments.empty())
            throw TSourceError(AlignmentLines.back(), "this <div> is never closed by a </div>");
        for (const auto& [name, line] : LinkTargets)
            if (!AnchorLines.count(name)) throw TSourceError(line, "there is no anchor named \"" + name + "\"");
        return std::move(Doc);
    }

private:
    void Children(cmark_node* node) {
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) Block(child);
    }

    void Block(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_HEADING: Heading(node); break;
            case CMARK_NODE_PARAGRAPH: Paragraph(node); break;
            case CMARK_NODE_CODE_BLOCK: CodeBlock(node); break;
            case CMARK_NODE_HTML_BLOCK: HtmlBlock(node); break;
            case CMARK_NODE_THEMATIC_BREAK: Emit(Simple(TBlock::TKind::Rule, node)); break;
            case CMARK_NODE_LIST: List(node); break;
            // The container is on the stack just while the children are visited, because Emit
            // copies the stack into each block. List items have no case here, as List visits them
            // itself.
            case CMARK_NODE_BLOCK_QUOTE: {
                TContainer quote;
                quote.Quote = true;
                Containers.push_back(quote);
                Children(node);
                Containers.pop_back();
                break;
            }
            default: throw TSourceError(StartLine(node), "this kind of block is not supported");
        }
    }

    static TBlock Simple(TBlock::TKind kind, cmark_node* node) {
        TBlock block;
        block.Kind = kind;
        block.Line = StartLine(node);
        return block;
    }

    // The one place where blocks enter the document, so their order here is the order in the book.
    // Containers and alignment are copied now, as the stacks will have changed by the time the
    // document is read.
    void Emit(TBlock block) {
        block.Containers = Containers;
        if (!Alignments.empty()) block.Alignment = Alignments.back();
        const bool text = block.Kind == TBlock::TKind::Paragraph || block.Kind == TBlock::TKind::Heading ||
                          block.Kind == TBlock::TKind::Code || block.Kind == TBlock::TKind::Picture;
        // The label goes to the first block of the item that shows something. An anchor, space,
        // rule or page break ahead of it is added without using up the label, and later blocks of
        // the item get none.
        if (PendingItem && text) {
            block.FirstInItem = true;
            block.Label = PendingLabel;
            PendingItem = false;
        }
        Doc.Blocks.push_back(std::move(block));
    }

    void AddAnchor(const std::string& name, int32_t line) {
        // emplace leaves an existing entry alone and returns it, which gives the line of the first
        // definition for the message.
        auto [at, added] = AnchorLines.emplace(name, line);
        if (!added)
            throw TSourceError(line, "the anchor \"" + name + "\" is already defined on line " +
                                         std::to_string(at->second));
        Doc.Anchors.push_back(name);
    }

    // ---- Blocks

    void Heading(cmark_node* node) {
        TBlock block = Simple(TBlock::TKind::Heading, node);
        // Levels four to six are treated as level three.
        block.Level = std::min(cmark_node_get_heading_level(node), 3);
        std::string id;
        cmark_node* last = cmark_node_last_child(node);
        // A written name is recognised only in the heading's last node and only if that is plain
        // text, so one that ends in emphasis or code gets a generated name.
        const std::string literal = last && cmark_node_get_type(last) == CMARK_NODE_TEXT ? Literal(last) : "";
        if (auto named = ExplicitAnchor(literal)) {
            id = BookText(named->second, block.Line);
            // Puts the heading's text back without its "{#name}" part; otherwise the braces would
            // be printed.
            cmark_node_set_literal(last, named->first.c_str());
        } else {
            std::string slug = BookText(Slug(TrimmedText(PlainText(node))), block.Line);
            if (slug.empty()) slug = "section";
            id = slug;
            // Generated names avoid those already taken: a second heading "Usage" becomes
            // "usage-1", a third "usage-2". A written name gets no number, and AddAnchor refuses
            // it if it is taken.
            for (int n = 1; AnchorLines.count(id); ++n) id = slug + "-" + std::to_string(n);
        }
        AddAnchor(id, block.Line);
        block.Anchor = id;
        int32_t line = block.Line;
        Inlines(node, TInlineState{}, block, line, false);
        Emit(std::move(block));
    }

    void Paragraph(cmark_node* node) {
        if (Command(node)) return;
        TBlock block = Simple(TBlock::TKind::Paragraph, node);
        int32_t line = block.Line;
        // Pictures met here have already emitted the text before them, so the block that comes
        // back holds only what follows the last picture.
        Inlines(node, TInlineState{}, block, line, true);
        EmitText(std::move(block));
    }

    // A paragraph with nothing to show leaves only its anchors, which go with
    // what follows them.
    void EmitText(TBlock block) {
        if (HasText(block)) {
            Emit(std::move(block));
            return;
        }
        for (const TSpan& span : block.Spans)
            if (span.Kind == TSpan::TKind::Anchor) {
                // The name was registered by AddAnchor when the inline tag was read, so it must
                // not be registered again here. Spans of blank text and line breaks are dropped.
                TBlock anchor;
                anchor.Kind = TBlock::TKind::Anchor;
                anchor.Line = span.Line;
                anchor.Anchor = span.Text;
                Emit(std::move(anchor));
            }
    }

    // \newpage and \vspace{N} on a paragraph of their own.
    bool Command(cmark_node* node) {
        cmark_node* only = cmark_node_first_child(node);
        // The command must be the paragraph's only node; with a line break, styling or other text
        // beside it, the paragraph is ordinary text.
        if (!only || cmark_node_next(only) || cmark_node_get_type(only) != CMARK_NODE_TEXT) return false;
        const std::string text = TrimmedText(Literal(only));
        if (text == "\\newpage") {
            Emit(Simple(TBlock::TKind::PageBreak, node));
            return true;
        }
        const std::optional<int32_t> pixels = VerticalSpace(text);
        if (!pixels) return false;
        TBlock block = Simple(TBlock::TKind::Space, node);
        block.Space = *pixels;
        Emit(std::move(block));
        return true;
    }

    void CodeBlock(cmark_node* node) {
        TBlock block = Simple(TBlock::TKind::Code, node);
        std::string code = Literal(node);
        // cmark ends the literal with a newline. Removing one keeps the loop below from adding an
        // empty line, while blank lines written at the end of the code remain.
        if (!code.empty() && code.back() == '\n') code.pop_back();
        const auto codeLines = static_cast<int32_t>(std::count(code.begin(), code.end(), '\n') + 1);
        const int32_t blockLines = static_cast<int32_t>(cmark_node_get_end_line(node)) - block.Line + 1;
        int32_t line = block.Line + (blockLines > codeLines ? 1 : 0);  // after an opening fence
        size_t start = 0;
        // The comparison includes the end so that a last empty line is kept, and an empty code
        // block yields one empty line. After the last line start is size + 1, which ends the loop.
        while (start <= code.size()) {
            size_t end = code.find('\n', start);
            if (end == std::string::npos) end = code.size();
            std::string expanded;
            for (char c : code.substr(start, end - start)) {
                // Pads to the next tab stop, not by a fixed width: after "ab" a tab adds 4 - 2 % 4
                // = 2 spaces, and at a stop it adds 4.
                if (c == '\t') expanded.append(kCodeTabWidth - expanded.size() % kCodeTabWidth, ' ');
                else expanded += c;
            }
            block.CodeLines.push_back(BookText(expanded, line++));
            start = end + 1;
        }
        Emit(std::move(block));
    }

    // Takes the block line by line, so each tag must be complete on its own line. Lines inside a
    // comment, including the one that closes it, are skipped whole but still counted, which keeps
    // the line numbers in errors right.
    void HtmlBlock(cmark_node* node) {
        const std::string html = Literal(node);
        int32_t line = StartLine(node);
        bool inComment = false;
        size_t start = 0;
        while (start < html.size()) {
            size_t end = html.find('\n', start);
            if (end == std::string::npos) end = html.size();
            const std::string text = TrimmedText(html.substr(start, end - start));
            start = end + 1;
            if (inComment || text.starts_with("<!--")) {
                // Also covers a comment that opens and closes on one line: the end is found at
                // once and the next line is read as HTML again.
                inComment = text.find("-->") == std::string::npos;
            } else if (!text.empty()) {
                HtmlLine(text, line);
            }
            ++line;
        }
    }

    // Handles one trimmed, non-empty line. A div only changes the alignment stack and emits
    // nothing; since the stack belongs to the walker, the alignment holds for the Markdown blocks
    // that follow until the matching closing tag.
    void HtmlLine(const std::string& text, int32_t line) {
        const std::optional<THtmlTag> tag = OnlyTag(text);
        if (tag && tag->Name == "div" && !tag->Closing && tag->Attributes.count("align")) {
            std::string how;
            for (char c : TrimmedText(tag->Attributes.at("align")))
                how += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (how != "left" && how != "right" && how != "center" && how != "centre")
                throw TSourceError(line, "<div align=\"" + how + "\"> is not left, center or right");
            Alignments.push_back(how == "left"    ? TBlockAlignment::Left
                                 : how == "right" ? TBlockAlignment::Right
                                                  : TBlockAlignment::Centre);
            // Both stacks must grow and shrink together, as Walk takes the line of an unclosed div
            // from this one.
            AlignmentLines.push_back(line);
        } else if (tag && tag->Name == "div" && tag->Closing) {
            if (Alignments.empty()) throw TSourceError(line, "this </div> closes no <div>");
            Alignments.pop_back();
            AlignmentLines.pop_back();
        } else if (std::optional<std::string> anchor = AnchorTag(text, true)) {
            TBlock block;
            block.Kind = TBlock::TKind::Anchor;
            block.Line = line;
            block.Anchor = BookText(*anchor, line);
            AddAnchor(block.Anchor, line);
            Emit(std::move(block));
        } else {
            throw TSourceError(line, "this HTML is not understood: only <div align=\"...\">, </div>, "
                                     "<a id=\"...\"></a> and comments are (leave a blank line between "
                                     "them and Markdown)");
        }
    }

    // Goes over the items twice. Emit copies the container into every block, so the widest label
    // and the contents flag must be settled from all items before the first item is visited.
    void List(cmark_node* node) {
        TContainer list;
        list.Ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        list.Tight = cmark_node_get_list_tight(node) != 0;
        // Starts true for a list with items and is cleared by the first item that is not a
        // contents entry, so one ordinary item makes the whole list ordinary.
        list.Contents = cmark_node_first_child(node) != nullptr;
        std::vector<std::string> labels;
        int number = cmark_node_get_list_start(node);
        // Bullets alternate with depth, counting enclosing lists of both kinds and passing over
        // quotes: no list around gives the outer bullet, one gives the inner, two the outer again.
        const bool inner = std::count_if(Containers.begin(), Containers.end(), [](const TContainer& c) {
                               return !c.Quote;
                           }) % 2 == 1;
        for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
            list.Contents = list.Contents && IsContentsItem(item);
            if (list.Ordered)
                labels.push_back(std::to_string(number++) +
                                 (cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ")" : "."));
            else
                labels.push_back(inner ? kInnerBullet : kBullet);
        }
        for (const std::string& label : labels)
            if (label.size() >= list.WidestLabel.size()) list.WidestLabel = label;
        Containers.push_back(list);
        size_t index = 0;
        for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
            PendingItem = true;
            PendingLabel = labels[index++];
            Children(item);
            // An item that showed nothing must not leave its label to a block after the list.
            PendingItem = false;
        }
        Containers.pop_back();
    }

    // ---- Inlines

    void Inlines(cmark_node* parent, const TInlineState& state, TBlock& block, int32_t& line, bool picturesAllowed) {
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            TSpan span;
            span.Italic = state.Italic;
            span.Bold = state.Bold;
            span.Link = state.Link;
            span.Line = line;
            switch (cmark_node_get_type(node)) {
                case CMARK_NODE_TEXT:
                    span.Text = BookText(Literal(node), line);
                    block.Spans.push_back(std::move(span));
                    break;
                case CMARK_NODE_SOFTBREAK:
                    span.Text = " ";
                    block.Spans.push_back(std::move(span));
                    ++line;
                    break;
                case CMARK_NODE_LINEBREAK:
                    span.Kind = TSpan::TKind::LineBreak;
                    block.Spans.push_back(std::move(span));
                    ++line;
                    break;
                case CMARK_NODE_CODE:
                    span.Kind = TSpan::TKind::Code;
                    span.Text = BookText(Literal(node), line);
                    block.Spans.push_back(std::move(span));
                    break;
                case CMARK_NODE_HTML_INLINE: InlineHtml(node, std::move(span), block); break;
                case CMARK_NODE_EMPH: {
                    TInlineState inner = state;
                    inner.Italic = true;
                    Inlines(node, inner, block, line, picturesAllowed);
                    break;
                }
                case CMARK_NODE_STRONG: {
                    TInlineState inner = state;
                    inner.Bold = true;
                    Inlines(node, inner, block, line, picturesAllowed);
                    break;
                }
                case CMARK_NODE_LINK: Link(node, state, block, line, picturesAllowed); break;
                case CMARK_NODE_IMAGE:
                    if (!picturesAllowed) throw TSourceError(line, "a picture cannot stand in a heading");
                    Picture(node, state.Link, block, line);
                    break;
                default: throw TSourceError(line, "this kind of text is not supported");
            }
        }
    }

    void InlineHtml(cmark_node* node, TSpan span, TBlock& block) {
        const std::string html = TrimmedText(Literal(node));
        const std::optional<THtmlTag> tag = OnlyTag(html);
        // Comments leave no trace. A closing anchor tag is passed over because its opening tag has
        // already made the span.
        if (html.starts_with("<!--") || (tag && tag->Name == "a" && tag->Closing)) return;
        if (tag && tag->Name == "br" && !tag->Closing) {
            // Does not advance the line count, as the tag itself ends no source line; a newline
            // after it arrives as a node of its own.
            span.Kind = TSpan::TKind::LineBreak;
        } else if (std::optional<std::string> anchor = AnchorTag(html, false)) {
            span.Kind = TSpan::TKind::Anchor;
            span.Text = BookText(*anchor, span.Line);
            AddAnchor(span.Text, span.Line);
        } else {
            throw TSourceError(span.Line,
                               "the HTML " + html + " is not understood (only <a id=\"...\">, <br> and comments are)");
        }
        block.Spans.push_back(std::move(span));
    }

    // Returns "#name" for a place in the book and a full address otherwise; Link tells the two
    // apart by the first character.
    std::string LinkTarget(cmark_node* node, int32_t line) {
        const std::string url = cmark_node_get_url(node) ? cmark_node_get_url(node) : "";
        if (url.starts_with('#')) {
            // Decoded and passed through BookText just as anchor names are, so that the comparison
            // in Walk matches names with encoded characters.
            std::string name = BookText(PercentDecoded(url.substr(1)), line);
            if (name.empty()) throw TSourceError(line, "the link names no anchor");
            LinkTargets.emplace_back(name, line);
            return "#" + name;
        }
        if (!HasScheme(url))
            throw TSourceError(line, "the link \"" + url + "\" leads nowhere the reader can go: link to #anchor "
                                     "or to a full address such as https://...");
        return BookText(url, line);
    }

    void Link(cmark_node* node, const TInlineState& state, TBlock& block, int32_t& line, bool picturesAllowed) {
        const std::string target = LinkTarget(node, line);
        cmark_node* child = cmark_node_first_child(node);
        // A link without text becomes a page reference, which only makes sense for an anchor in
        // the book. Its Text is the bare name, while the Link of ordinary spans keeps the "#".
        if (!child) {
            if (!target.starts_with('#')) throw TSourceError(line, "a link to " + target + " needs a text");
            TSpan reference;
            reference.Kind = TSpan::TKind::PageReference;
            reference.Text = target.substr(1);
            reference.Italic = state.Italic;
            reference.Bold = state.Bold;
            reference.Line = line;
            block.Spans.push_back(std::move(reference));
            return;
        }
        // A picture can carry a link only when it is the link's sole child; it then becomes a
        // picture block with the target.
        if (!cmark_node_next(child) && cmark_node_get_type(child) == CMARK_NODE_IMAGE) {
            if (!picturesAllowed) throw TSourceError(line, "a picture cannot stand in a heading");
            Picture(child, target, block, line);
            return;
        }
        TInlineState inner = state;
        inner.Link = target;
        Inlines(node, inner, block, line, false);
    }

    // A picture stands on a line of its own: the paragraph around it is split.
    void Picture(cmark_node* node, const std::string& link, TBlock& block, int32_t line) {
        const std::string url = cmark_node_get_url(node) ? cmark_node_get_url(node) : "";
        if (url.empty() || HasScheme(url)) throw TSourceError(line, "a picture must be a PNG file beside the book");
        TBlock picture;
        picture.Kind = TBlock::TKind::Picture;
        picture.Line = line;
        picture.Picture = Folder / PercentDecoded(url);
        // The caption is the title given after the file name, not the alternative text; without a
        // title it is built from an empty string.
        picture.Caption = BookText(cmark_node_get_title(node) ? cmark_node_get_title(node) : "", line);
        picture.Link = link;
        EmitText(block);
        block.Spans.clear();
        // Set even when no text came before the picture, and kept for every later piece of this
        // paragraph.
        block.Continues = true;
        block.Line = line;
        Emit(std::move(picture));
    }

    // Text, code or a page reference: something a line shows.
    static bool HasText(const TBlock& block) {
        for (const TSpan& span : block.Spans)
            if (span.Kind == TSpan::TKind::Code || span.Kind == TSpan::TKind::PageReference ||
                (span.Kind == TSpan::TKind::Text && !TrimmedText(span.Text).empty()))
                return true;
        return false;
    }

    std::filesystem::path Folder;
    TDocument Doc;
    std::vector<TContainer> Containers;
    std::vector<TBlockAlignment> Alignments;
    std::vector<int32_t> AlignmentLines;
    // True from the start of a list item until its first visible block takes PendingLabel.
    bool PendingItem = false;
    std::string PendingLabel;
    // Line where each anchor was defined; serves to refuse duplicates, to number generated names
    // and to check links.
    std::map<std::string, int32_t> AnchorLines;
    // Anchor names that links point to, without the "#", in source order, so Walk reports the
    // earliest broken link.
    std::vector<std::pair<std::string, int32_t>> LinkTargets;
};

}  // namespace

TDocument ReadDocument(std::string_view markdown, const std::filesystem::path& folder) {
    // The owner frees the tree even when the walk throws. The options turn on typographic quotes
    // and dashes and replace invalid UTF-8 with the replacement character.
    TNodeOwner document(cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_SMART | CMARK_OPT_VALIDATE_UTF8),
                        &cmark_node_free);
    if (!document) throw TSourceError(0, "the Markdown parser ran out of memory");
    return TWalker(folder).Walk(document.get());
}
