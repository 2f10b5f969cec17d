// Screen files: parsing and writing of the catalogue, the form-screen index and screen streams.
#include "formats/scnfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace nj::scn {

namespace {

// The upper bounds of the 1-based positions a text, a window command or a field may name. Column
// 80 is itself allowed, so a one-cell field at column 80 fits.
constexpr int max_row = 25;
constexpr int max_col = 80;

bool is_digit(unsigned char b) {
    return b >= '0' && b <= '9';
}

// Needs two ASCII digits at `at` and `at + 1`. It tests neither the digits nor the length, so the
// caller does both first. "07" gives 7.
int two_digits(const std::string& s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// The rules one text must follow so that the loader stores it and the painter walks it without
// leaving it. `first` is true for the first text of its page, where "@" starts a window command.
std::string text_problem(const Text& t, bool first) {
    if (t.row < 1 || t.row > max_row) return "text row " + std::to_string(t.row) + " is not 1-25";
    if (t.col < 1 || t.col > max_col)
        return "text column " + std::to_string(t.col) + " is not 1-80";
    const std::string& s = t.bytes;
    constexpr std::size_t none = std::string::npos;
    // The first NUL or 0xFF byte, whichever comes first (found by the library's byte search:
    // every screen of every start passes here).
    const std::size_t nul = s.find('\0'), end = s.find(static_cast<char>(item_end));
    // With no 0xFF byte `end` is npos, the largest value, so a lone NUL still satisfies `nul <
    // end`. With both present the message names the one that comes first.
    if (nul != none && nul < end) return "text holds a NUL byte at position " + std::to_string(nul);
    if (end != none) return "text holds a 0xFF byte at position " + std::to_string(end);
    // From command byte to command byte: runs anywhere, windows in a page's first text. A command's
    // own bytes are passed over whole, so a search that stopped inside them is made again.
    const auto next = [&s](unsigned char c, std::size_t from) {
        return s.find(static_cast<char>(c), from);
    };
    // These two positions are the next command of each kind not yet passed, or npos. When both are
    // npos the minimum is npos as well and the loop ends.
    std::size_t next_run = next(run_byte, 0);
    // In a later text of the page the window byte is never searched for, so there it counts as an
    // ordinary character.
    std::size_t next_window = first ? next(window_byte, 0) : none;
    for (std::size_t i = std::min(next_run, next_window); i < s.size();
         i = std::min(next_run, next_window)) {
        if (i == next_window) {
            // The size test must come before the digit test, which indexes up to i + 12 without a
            // check of its own.
            if (i + window_command_size > s.size())
                return "window command at position " + std::to_string(i) + " is cut off";
            for (std::size_t k : {2, 3, 5, 6, 8, 9, 11, 12}) {
                if (!is_digit(static_cast<unsigned char>(s[i + k])))
                    return "window command at position " + std::to_string(i) +
                           " needs two digits for each of top, left, bottom and right";
            }
            const int top = two_digits(s, i + 2), left = two_digits(s, i + 5);
            const int bottom = two_digits(s, i + 8), right = two_digits(s, i + 11);
            // Only the outer edges are compared with the screen; top < bottom and left < right
            // bound the other two. Rows 5 to 6 pass, while 5 to 5 is refused because it would be a
            // single row.
            if (top < 1 || bottom > max_row || left < 1 || right > max_col || top >= bottom ||
                left >= right)
                return "window " + std::to_string(top) + "," + std::to_string(left) + " to " +
                       std::to_string(bottom) + "," + std::to_string(right) +
                       " is not a rectangle of at least 2 x 2 cells on the screen";
            i += window_command_size;
        } else {
            if (i + 3 > s.size())
                return "run at position " + std::to_string(i) + " lacks its count or character";
            i += 3;
        }
        // A hit that lies before the new i was inside the command just passed and is searched for
        // again. Take a run at position 0 whose third byte is the window byte: next_window is 2, i
        // becomes 3, and the search restarts at 3. An npos is never below i, so an exhausted
        // search isn't repeated.
        if (next_run < i) next_run = next(run_byte, i);
        if (next_window < i) next_window = next(window_byte, i);
    }
    return {};
}

// Returns the first broken rule as text, or an empty string for a field that may be stored.
// parse_screen and check_screen both come through here, so a field read from a file and one built
// in memory are judged alike.
std::string field_problem(const Field& f) {
    if (f.row < 1 || f.row > max_row) return "field row " + std::to_string(f.row) + " is not 1-25";
    if (f.col < 1 || f.col > max_col)
        return "field column " + std::to_string(f.col) + " is not 1-80";
    if (f.len() > max_field_width) return "field width " + std::to_string(f.len()) + " exceeds 80";
    // The last cell is col + len - 1. Width 10 at column 71 ends at 80 and passes; at column 72 it
    // would end at 81.
    if (f.col + f.len() - 1 > max_col)
        return "field of width " + std::to_string(f.len()) + " at column " + std::to_string(f.col) +
               " runs past column 80";
    if (f.supform) {
        if (*f.supform > form_types - 1)
            return "supporting form " + std::to_string(*f.supform) + " is not a form type 0-10";
    }
    if (f.label) {
        // In the stream the label follows the supporting-form byte directly. Without that byte the
        // label's first character would be read back as the form number.
        if (!f.supform) return "a label needs a supporting-form byte before it";
        // An empty label would be written as the form byte followed at once by 0xFF, which reads
        // back as a field with no label at all.
        if (f.label->empty()) return "a label cannot be empty";
        for (char c : *f.label) {
            const auto b = static_cast<unsigned char>(c);
            if (b == 0x00 || b == item_end) return "label holds a NUL or 0xFF byte";
        }
        // The short limit holds only for a nonzero supporting form. With form 0 the label's length
        // is bounded just by the total label room.
        if (*f.supform != 0 && f.label->size() > static_cast<std::size_t>(max_supported_label))
            return "label \"" + *f.label + "\" of a line with a supporting form is longer than 3";
    }
    return {};
}

// Compares running or final totals with the fixed counts and with the caller's room. A total equal
// to its limit passes. The byte totals must already include one extra byte per text or label, as
// scan_screen and the Screen methods count them.
std::string totals_problem(int fields, int texts, std::size_t text_bytes, std::size_t label_bytes,
                           const Limits& limits) {
    if (fields > max_fields)
        return std::to_string(fields) + " fields exceed the 255 a screen holds";
    if (texts > max_texts) return std::to_string(texts) + " texts exceed the 255 a screen holds";
    if (text_bytes > limits.text_room)
        return "texts take " + std::to_string(text_bytes) + " bytes; the slot holds " +
               std::to_string(limits.text_room);
    if (label_bytes > limits.label_room)
        return "labels take " + std::to_string(label_bytes) + " bytes; the room left is " +
               std::to_string(limits.label_room);
    return {};
}

// A forward-only cursor over bytes it doesn't own, so the data must outlive it. pos_ never passes
// the end of the data, which keeps the subspan in get_until_end valid even when nothing is left.
class Reader {
  public:
    explicit Reader(std::span<const unsigned char> data) : data_(data) {}
    bool at_end() const { return pos_ >= data_.size(); }
    std::size_t pos() const { return pos_; }
    // Has no bounds check: call it only while at_end() is false.
    unsigned char peek() const { return data_[pos_]; }
    // Reads one byte; false at the end of the data.
    bool get(unsigned char& b) {
        if (pos_ >= data_.size()) return false;
        b = data_[pos_++];
        return true;
    }
    // Reads bytes up to 0xFF (consumed, not stored); false when the data ends first.
    bool get_until_end(std::string& out) {
        // Searched and copied a block at a time: every text and label of every screen comes here.
        const auto rest = data_.subspan(pos_);
        const void* hit = std::memchr(rest.data(), item_end, rest.size());
        const std::size_t n =
            hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - rest.data())
                : rest.size();
        // Appends instead of replacing, so a caller can put a byte it has already read in front.
        // When the end byte is missing, `out` still receives the rest of the data and the cursor
        // stands at the end.
        out.append(reinterpret_cast<const char*>(rest.data()), n);
        pos_ += n;
        if (hit == nullptr) return false;
        ++pos_;  // the end byte itself
        return true;
    }

  private:
    std::span<const unsigned char> data_;
    std::size_t pos_ = 0;
};

// Fills in the error and returns an empty result in one step. `offset` counts from the start of
// the data being read, and read_form_streams later shifts it to a position in the whole file.
std::optional<Screen> fail(ParseError& err, std::size_t offset, std::string message) {
    err.offset = offset;
    err.message = std::move(message);
    return std::nullopt;
}

}  // namespace

// Only the low four bits choose the letter, so the flag bits 0x40 and 0x80 that Field::dcode sets
// have no effect. 0xC5 has kind 5 and gives '$'; kinds 9 to 15 all give 'X'.
char letter_of_dcode(unsigned char dcode) {
    static constexpr char letters[] = "ABYIN$%Z@";
    const int kind = dcode & 0x0F;
    return kind <= 8 ? letters[kind] : 'X';
}

// The reverse lookup, case sensitive: '$' gives 5 and 'X' gives 9, the lowest of the kinds that
// letter_of_dcode shows as 'X'. A letter outside the list gives -1.
int kind_of_letter(char letter) {
    static constexpr char letters[] = "ABYIN$%Z@X";
    for (int k = 0; letters[k] != '\0'; ++k) {
        if (letters[k] == letter) return k;
    }
    return -1;
}

// The style is the high half of the type byte. Values other than 1 to 3 become 0, so the result
// fits the two bits that row_byte has for it.
int Text::style() const {
    const int s = type >> 4;
    return s >= 1 && s <= 3 ? s : 0;
}

// Packs three values into one byte: the row in bits 0-4, the choice flag in bit 5 and the style in
// bits 6-7. Row 12 of a choice with style 2 gives 0x0C | 0x20 | 0x80 = 0xAC. Rows up to 25 fit in
// the five bits.
unsigned char Text::row_byte() const {
    return static_cast<unsigned char>((row & 0x1F) | (is_choice() ? 0x20 : 0) | (style() << 6));
}

// Kinds 12 to 15 become kind_A. Bit 0x40 is set only when the high half of the type is exactly 1,
// and bit 0x80 is the top bit of the length byte. Type 0x15 with length 0x85 gives 5 | 0x40 | 0x80
// = 0xC5.
unsigned char Field::dcode() const {
    int kind = type & 0x0F;
    if (kind >= 12) kind = kind_A;
    if ((type >> 4) == 1) kind |= 0x40;
    if (length & 0x80) kind |= 0x80;
    return static_cast<unsigned char>(kind);
}

// The pointers lead into `items`, in file order. They stay valid only while the page lives and its
// items are neither added to nor removed.
std::vector<const Text*> Page::texts() const {
    std::vector<const Text*> out;
    for (const Item& it : items) {
        if (const auto* t = std::get_if<Text>(&it)) out.push_back(t);
    }
    return out;
}

std::vector<const Field*> Page::fields() const {
    std::vector<const Field*> out;
    for (const Item& it : items) {
        if (const auto* f = std::get_if<Field>(&it)) out.push_back(f);
    }
    return out;
}

int Screen::field_count() const {
    int n = 0;
    for (const Page& p : pages) {
        for (const Item& it : p.items) n += std::holds_alternative<Field>(it) ? 1 : 0;
    }
    return n;
}

int Screen::text_count() const {
    int n = 0;
    for (const Page& p : pages) {
        for (const Item& it : p.items) n += std::holds_alternative<Text>(it) ? 1 : 0;
    }
    return n;
}

// Counts one byte more than each text's length, exactly as scan_screen does, so that check_screen
// and the parser reach the same verdict on the same screen.
std::size_t Screen::text_bytes() const {
    std::size_t n = 0;
    for (const Page& p : pages) {
        for (const Item& it : p.items) {
            if (const auto* t = std::get_if<Text>(&it)) n += t->bytes.size() + 1;
        }
    }
    return n;
}

// Fields without a label add nothing. A label "AB" adds 3: its two characters and a closing NUL.
std::size_t Screen::label_bytes() const {
    std::size_t n = 0;
    for (const Page& p : pages) {
        for (const Item& it : p.items) {
            const auto* f = std::get_if<Field>(&it);
            if (f && f->label) n += f->label->size() + 1;
        }
    }
    return n;
}

// Page numbers need not be unique, as neither the parser nor check_screen refuses a repeated one.
// The first match in file order is returned, or null when there is none.
const Page* Screen::page(int number) const {
    for (const Page& p : pages) {
        if (p.number == number) return &p;
    }
    return nullptr;
}

// Lists the fields of all pages in file order, the same order in which page_tables counts them.
// The pointers lead into the screen and last only as long as its pages and items stay unchanged.
std::vector<const Field*> Screen::all_fields() const {
    std::vector<const Field*> out;
    out.reserve(static_cast<std::size_t>(field_count()));
    for (const Page& p : pages) {
        for (const Item& it : p.items) {
            if (const auto* f = std::get_if<Field>(&it)) out.push_back(f);
        }
    }
    return out;
}

std::vector<const Text*> Screen::all_texts() const {
    std::vector<const Text*> out;
    out.reserve(static_cast<std::size_t>(text_count()));
    for (const Page& p : pages) {
        for (const Item& it : p.items) {
            if (const auto* t = std::get_if<Text>(&it)) out.push_back(t);
        }
    }
    return out;
}

// Turns the page list into start and end positions in the running count of fields (dpg) and texts
// (tpg). With 3 fields on page 1 and 2 on page 2, dpg[1] is 0, dpg[2] is 3 and dpg[3] is 5, so
// page n covers dpg[n] up to but excluding dpg[n + 1]. The entries are single bytes, which is why
// a screen may hold no more than 255 of either.
PageTables page_tables(const Screen& screen) {
    PageTables pt;
    int fields = 0, texts = 0;
    for (const Page& p : screen.pages) {
        const int n = p.number;
        if (n > max_page) break;  // not a loadable screen; check_screen says so
        // Start and end are set equal first, so a page without items gets an empty range. The
        // highest entry written is max_page + 1.
        pt.dpg[n] = pt.dpg[n + 1] = static_cast<unsigned char>(fields);
        pt.tpg[n] = pt.tpg[n + 1] = static_cast<unsigned char>(texts);
        // Ends up as the number of the last page in file order, which need not be the highest
        // number.
        pt.lpg = p.number;
        for (const Item& it : p.items) {
            if (std::holds_alternative<Text>(it)) {
                pt.tpg[n + 1] = static_cast<unsigned char>(++texts);
            } else {
                pt.dpg[n + 1] = static_cast<unsigned char>(++fields);
            }
        }
    }
    return pt;
}

namespace {

// The pages of a usual screen, room taken for at once.
constexpr std::size_t screen_pages_room = 8;

// The same as fail for functions that return bool; the empty optional is dropped and only the
// filled-in error matters.
bool failed(ParseError& err, std::size_t offset, std::string message) {
    fail(err, offset, std::move(message));
    return false;
}

constexpr std::size_t page_items_reserved = 24;

// Reads one screen stream under every rule of parse_screen. Its pages and items go to *keep when
// it is given; without it the stream is only checked (one text and one label at a time, nothing
// built). `labels` receives the bytes its labels take (each with its NUL).
bool scan_screen(std::span<const unsigned char> data, const Limits& limits, ParseError& err,
                 std::size_t* used, Screen* keep, std::size_t* labels) {
    if (keep) {
        keep->end_marker = false;
        keep->pages.reserve(screen_pages_room);
    }
    Reader in(data);
    int fields = 0, texts = 0;
    std::size_t text_bytes = 0, label_bytes = 0;
    // Set again by every page marker and cleared by the first text. It decides whether
    // text_problem treats the window byte as a command.
    bool first_text_of_page = true;
    bool any_page = false;
    // Both live outside the loop so that a check-only pass can reuse the text buffer. With `keep`
    // given their contents are moved away, so each is cleared or assigned anew before its next
    // use.
    Text t;
    std::string label;
    while (!in.at_end()) {
        const std::size_t start = in.pos();
        // The byte is only looked at here. If it is neither marker it is the item's row and is
        // read again below.
        const unsigned char lead = in.peek();
        if (lead == end_marker) {
            unsigned char skip = 0;
            in.get(skip);
            if (keep) keep->end_marker = true;
            // Whatever follows the end marker is left unread, which lets several streams stand one
            // after another in a form file. A marker before any page still fails below, as no page
            // was seen.
            break;
        }
        if (lead == page_marker) {
            unsigned char marker = 0, number = 0;
            in.get(marker);
            if (!in.get(number)) return failed(err, start, "page marker without its page number");
            if (number > max_page)
                return failed(err, start, "page number " + std::to_string(number) + " is not 0-25");
            if (keep) {
                // Room for a page's usual items at once, rather than a move of them all at each
                // doubling.
                keep->pages.push_back(Page{number, {}});
                keep->pages.back().items.reserve(page_items_reserved);
            }
            any_page = true;
            first_text_of_page = true;
            continue;
        }
        if (!any_page) return failed(err, start, "the screen does not begin with a page marker");
        unsigned char row = 0, col = 0, type = 0;
        if (!in.get(row) || !in.get(col) || !in.get(type))
            return failed(err, start, "the data ends inside an item");
        const int kind = type & 0x0F;
        if (kind == kind_text || kind == kind_choice) {
            t.row = row;
            t.col = col;
            t.type = type;
            // get_until_end appends, so the previous text has to go first.
            t.bytes.clear();
            if (!in.get_until_end(t.bytes)) return failed(err, start, "text without its 0xFF end");
            if (std::string why = text_problem(t, first_text_of_page); !why.empty())
                return failed(err, start, why);
            first_text_of_page = false;
            ++texts;
            // The size is taken before the move below, which leaves t.bytes in an unspecified
            // state.
            text_bytes += t.bytes.size() + 1;
            if (keep) keep->pages.back().items.emplace_back(std::move(t));
        } else {
            Field f{row, col, type, 0, std::nullopt, std::nullopt};
            unsigned char b = 0;
            if (!in.get(f.length) || !in.get(b))
                return failed(err, start, "the data ends inside a field");
            // After the length a field has one of three endings: 0xFF at once; a form byte and
            // 0xFF; or a form byte, label bytes and 0xFF. The bytes 3, 'A', 'B', 0xFF give
            // supporting form 3 and label "AB".
            if (b != item_end) {
                f.supform = b;
                if (!in.get(b)) return failed(err, start, "the data ends inside a field");
                if (b != item_end) {
                    // This byte was consumed to see whether the field ends here, so it is put back
                    // as the label's first character.
                    label.assign(1, static_cast<char>(b));
                    if (!in.get_until_end(label))
                        return failed(err, start, "field label without its 0xFF end");
                    f.label = std::move(label);
                }
            }
            if (std::string why = field_problem(f); !why.empty()) return failed(err, start, why);
            ++fields;
            if (f.label) label_bytes += f.label->size() + 1;
            if (keep) keep->pages.back().items.emplace_back(std::move(f));
        }
        // The message is made only for a screen that is over a limit.
        if (fields > max_fields || texts > max_texts || text_bytes > limits.text_room ||
            label_bytes > limits.label_room)
            return failed(err, start,
                          totals_problem(fields, texts, text_bytes, label_bytes, limits));
    }
    // Reaching the end of the data without an end marker is no error; the screen's end_marker then
    // stays false. An empty stream fails here.
    if (!any_page) return failed(err, in.pos(), "the screen holds no page");
    // Set on success only. The count includes the end marker if there was one, so it is the
    // position of the first byte not belonging to this screen.
    if (used) *used = in.pos();
    if (labels) *labels = label_bytes;
    return true;
}

}  // namespace

// Pages read before an error are dropped with the local screen; the caller gets either a whole
// screen or nothing. `used` may be null.
std::optional<Screen> parse_screen(std::span<const unsigned char> data, const Limits& limits,
                                   ParseError& err, std::size_t* used) {
    Screen screen;
    if (!scan_screen(data, limits, err, used, &screen, nullptr)) return std::nullopt;
    return screen;
}

// Applies the same rules as parse_screen but builds no pages, for callers that need only the
// verdict and the label total.
std::optional<std::size_t> screen_label_bytes(std::span<const unsigned char> data,
                                              const Limits& limits, ParseError& err) {
    std::size_t labels = 0;
    if (!scan_screen(data, limits, err, nullptr, nullptr, &labels)) return std::nullopt;
    return labels;
}

// Applies the parser's rules to a screen built or changed in memory, and returns an empty string
// when it may be written. Text and field numbers in the messages start at 0 and restart on each
// page.
std::string check_screen(const Screen& screen, const Limits& limits) {
    if (screen.pages.empty()) return "the screen holds no page";
    for (const Page& p : screen.pages) {
        const std::string where = "page " + std::to_string(p.number);
        if (p.number > max_page) return where + ": page number is not 0-25";
        bool first = true;
        int ti = 0, fi = 0;
        for (const Item& it : p.items) {
            if (const auto* t = std::get_if<Text>(&it)) {
                // The reader tells texts from fields by the low half of the type byte alone. A
                // text with a field's kind would be written as a text and read back as a field,
                // and the same holds the other way round for fields below.
                if ((t->type & 0x0F) != kind_text && (t->type & 0x0F) != kind_choice)
                    return where + ", text " + std::to_string(ti) + ": type is not a text kind";
                if (std::string why = text_problem(*t, first); !why.empty())
                    return where + ", text " + std::to_string(ti) + ": " + why;
                first = false;
                ++ti;
            } else {
                const auto& f = std::get<Field>(it);
                const int kind = f.type & 0x0F;
                if (kind == kind_text || kind == kind_choice)
                    return where + ", field " + std::to_string(fi) + ": type is a text kind";
                if (std::string why = field_problem(f); !why.empty())
                    return where + ", field " + std::to_string(fi) + ": " + why;
                ++fi;
            }
        }
    }
    return totals_problem(screen.field_count(), screen.text_count(), screen.text_bytes(),
                          screen.label_bytes(), limits);
}

// Writes without checking anything, so run check_screen first: a 0xFF inside a text would end it
// early and turn the rest into other items.
std::vector<unsigned char> write_screen(const Screen& screen) {
    std::vector<unsigned char> out;
    auto put = [&out](unsigned char b) { out.push_back(b); };
    auto put_str = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    for (const Page& p : screen.pages) {
        put(page_marker);
        put(p.number);
        for (const Item& it : p.items) {
            if (const auto* t = std::get_if<Text>(&it)) {
                put(t->row);
                put(t->col);
                put(t->type);
                put_str(t->bytes);
                put(item_end);
            } else {
                const auto& f = std::get<Field>(it);
                put(f.row);
                put(f.col);
                put(f.type);
                put(f.length);
                // The label is nested here because it has no place in the stream without the form
                // byte; a label on its own is not written.
                if (f.supform) {
                    put(*f.supform);
                    if (f.label) put_str(*f.label);
                }
                put(item_end);
            }
        }
    }
    if (screen.end_marker) put(end_marker);
    return out;
}

// --- catalogue
// ------------------------------------------------------------------------------------

unsigned char CatalogueLine::maxcopy() const {
    // atoi: leading white space, an optional sign, digits; the int is kept in a byte.
    std::size_t i = 0;
    const std::string& s = copies_field;
    // White space of the C locale, in which the program runs (and without its tables).
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    // One sign at most is taken. In "+-5" the '-' is then no digit, so the result is 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10u + static_cast<unsigned>(s[i] - '0');
        // Dropping high bits can't change the low byte, because the low bits of a product or sum
        // depend only on low bits. The value before masking is at most 65535 * 10 + 9, so it never
        // overflows.
        value &= 0xFFFFu;  // only the low byte is kept; keep the sum small
    }
    // Unsigned negation wraps by definition. "-3" becomes 253 in the byte, "300" becomes 44, and
    // an empty field gives 0.
    if (negative) value = 0u - value;
    return static_cast<unsigned char>(value & 0xFFu);
}

std::optional<Catalogue> parse_catalogue(std::span<const unsigned char> data, ParseError& err) {
    Catalogue cat;
    std::size_t names = 0, descs = 0;
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t start = pos;
        std::string line;
        bool complete = false;
        while (pos < data.size()) {
            const unsigned char b = data[pos++];
            if (b == '\n') {
                complete = true;
                break;
            }
            // A carriage return is dropped wherever it stands in the line, not just before the LF.
            if (b != '\r') line.push_back(static_cast<char>(b));
        }
        if (!complete) break;  // a last line without LF is not read
        // Comes after the test for a complete line, so an unfinished twelfth line is ignored while
        // a finished one is an error.
        if (static_cast<int>(cat.lines.size()) == form_types) {
            err = {start, "the catalogue has more than 11 lines"};
            return std::nullopt;
        }
        // The line's words are made only for a line at fault.
        const std::size_t number = cat.lines.size() + 1;
        const auto where = [number] { return "line " + std::to_string(number) + ": "; };
        CatalogueLine entry;
        // The order here is the order of the fields in the file; write_catalogue and
        // check_catalogue use the same one.
        std::string* parts[] = {&entry.name, &entry.desc, &entry.flag_field, &entry.copies_field};
        std::size_t at = 0;
        for (std::string* part : parts) {
            const std::size_t comma = line.find(',', at);
            if (comma == std::string::npos) {
                err = {start, where() + "expected four fields, each ended by a comma"};
                return std::nullopt;
            }
            *part = line.substr(at, comma - at);
            // Anything after the fourth comma is ignored and not kept, so writing the catalogue
            // again leaves it out. A blank line has no comma and is refused.
            at = comma + 1;
        }
        if (entry.name.find('\0') != std::string::npos ||
            entry.desc.find('\0') != std::string::npos) {
            err = {start, where() + "a name or description holds a NUL byte"};
            return std::nullopt;
        }
        // Each name and description takes its length plus one byte of its buffer. The sums run
        // over all lines, so the error names the line that first overflows.
        names += entry.name.size() + 1;
        descs += entry.desc.size() + 1;
        if (names > name_room) {
            err = {start, where() + "short names exceed the 350 bytes of the name buffer"};
            return std::nullopt;
        }
        if (descs > desc_room) {
            err = {start, where() + "descriptions exceed the 750 bytes of the description buffer"};
            return std::nullopt;
        }
        cat.lines.push_back(std::move(entry));
    }
    return cat;
}

// Holds a catalogue built in memory to the room and line limits of parse_catalogue. Messages count
// forms from 0, while the parser's count lines from 1.
std::string check_catalogue(const Catalogue& catalogue) {
    if (catalogue.lines.size() > static_cast<std::size_t>(form_types))
        return "the catalogue has " + std::to_string(catalogue.lines.size()) +
               " lines; the program reads at most 11";
    std::size_t names = 0, descs = 0;
    for (std::size_t k = 0; k < catalogue.lines.size(); ++k) {
        const CatalogueLine& l = catalogue.lines[k];
        const std::string where = "form " + std::to_string(k) + ": ";
        for (const std::string* s : {&l.name, &l.desc, &l.flag_field, &l.copies_field}) {
            for (char c : *s) {
                // A comma or LF would split the field on reading, and a CR would vanish from it.
                if (c == ',' || c == '\n' || c == '\r' || c == '\0')
                    return where + "a field holds a comma, a line end or a NUL";
            }
        }
        names += l.name.size() + 1;
        descs += l.desc.size() + 1;
    }
    if (names > name_room)
        return "short names take " + std::to_string(names) + " bytes; the name buffer holds 350";
    if (descs > desc_room)
        return "descriptions take " + std::to_string(descs) +
               " bytes; the description buffer holds 750";
    return {};
}

std::vector<unsigned char> write_catalogue(const Catalogue& catalogue) {
    std::vector<unsigned char> out;
    for (const CatalogueLine& l : catalogue.lines) {
        for (const std::string* s : {&l.name, &l.desc, &l.flag_field, &l.copies_field}) {
            out.insert(out.end(), s->begin(), s->end());
            // The fourth field gets its comma too, since the parser expects every field to be
            // ended by one.
            out.push_back(',');
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

// --- form-screen file
// ------------------------------------------------------------------------------

std::int32_t FormIndex::offset(int form) const {
    // Form k lies at entry k - 1, so only forms 1 to 10 have an offset. Any other number gives 0,
    // the value that read_form_streams takes as "no screen".
    return form >= 1 && form <= form_types - 1 ? entries[static_cast<std::size_t>(form - 1)] : 0;
}

void FormIndex::set_offset(int form, std::int32_t offset) {
    // A form number outside 1 to 10 is silently ignored.
    if (form >= 1 && form <= form_types - 1) entries[static_cast<std::size_t>(form - 1)] = offset;
}

std::optional<FormIndex> parse_index(std::span<const unsigned char> data, ParseError& err) {
    if (data.size() < index_size) {
        err = {data.size(), "the file is shorter than its index of eleven offsets"};
        return std::nullopt;
    }
    FormIndex idx;
    for (std::size_t k = 0; k < idx.entries.size(); ++k) {
        // The offset is stored low byte first: 2C 01 00 00 is 0x12C, or 300. Each byte is widened
        // before its shift, so the top byte doesn't shift into the sign of an int.
        const std::uint32_t v = static_cast<std::uint32_t>(data[4 * k]) |
                                static_cast<std::uint32_t>(data[4 * k + 1]) << 8 |
                                static_cast<std::uint32_t>(data[4 * k + 2]) << 16 |
                                static_cast<std::uint32_t>(data[4 * k + 3]) << 24;
        idx.entries[k] = static_cast<std::int32_t>(v);
    }
    return idx;
}

namespace {

// Reads the index and every stream it names, each screen into file->screens when `file` is given
// (else each is only checked); the index, or nothing when a stream is damaged.
std::optional<FormIndex> read_form_streams(std::span<const unsigned char> data, ParseError& err,
                                           std::size_t claimed_labels, FormFile* file) {
    auto idx = parse_index(data, err);
    if (!idx) return std::nullopt;
    // Label room is one pool shared by all forms and by what the caller has already claimed, so
    // each screen may use only what the earlier ones left. Text room is given to each form afresh.
    std::size_t labels = claimed_labels;
    for (int k = 1; k < form_types; ++k) {
        const std::int32_t off = idx->offset(k);
        if (off == 0) continue;
        // The lower bound comes first and also catches negative offsets, so the cast to an
        // unsigned size afterwards keeps the value.
        if (off < static_cast<std::int32_t>(index_size) ||
            static_cast<std::size_t>(off) >= data.size()) {
            // The error points to the index entry itself, four bytes per form, not to the place
            // the bad offset names.
            err = {4 * static_cast<std::size_t>(k - 1), "form " + std::to_string(k) + ": offset " +
                                                            std::to_string(off) +
                                                            " is not inside the file"};
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(off);
        // Without the test an overdrawn pool would wrap to a huge unsigned number and lift the
        // limit.
        Limits limits{form_text_room, labels > label_pool ? 0 : label_pool - labels};
        ParseError inner;
        Screen screen;
        std::size_t screen_labels = 0;
        if (!scan_screen(data.subspan(at), limits, inner, nullptr, file ? &screen : nullptr,
                         &screen_labels)) {
            // scan_screen counts from the start of its own stream; adding `at` makes the offset
            // one in the whole file.
            err = {at + inner.offset, "form " + std::to_string(k) + ": " + inner.message};
            return std::nullopt;
        }
        labels += screen_labels;
        if (file) file->screens[static_cast<std::size_t>(k)] = std::move(screen);
    }
    return idx;
}

}  // namespace

std::optional<FormFile> parse_form_file(std::span<const unsigned char> data, ParseError& err,
                                        std::size_t claimed_labels) {
    FormFile file;
    const auto idx = read_form_streams(data, err, claimed_labels, &file);
    if (!idx) return std::nullopt;
    file.index = *idx;
    return file;
}

// Gives the same verdict and the same errors as parse_form_file, but keeps no screens.
std::optional<FormIndex> check_form_file(std::span<const unsigned char> data, ParseError& err,
                                         std::size_t claimed_labels) {
    return read_form_streams(data, err, claimed_labels, nullptr);
}

// Builds the streams first, since the index in front of them needs their positions. The screens
// are not checked here, and slot 0 is never written because forms start at 1.
std::vector<unsigned char> write_form_file(
    const std::array<std::optional<Screen>, form_types>& screens) {
    std::vector<unsigned char> body;
    FormIndex idx;
    for (int k = 1; k < form_types; ++k) {
        const auto& s = screens[static_cast<std::size_t>(k)];
        if (!s) continue;
        // Taken before the stream is appended, so it is where the stream will begin. If the first
        // screen takes 100 bytes, the offsets are index_size and index_size + 100.
        idx.set_offset(k, static_cast<std::int32_t>(index_size + body.size()));
        // A copy, so that forcing the end marker leaves the caller's screen as it was.
        Screen ended = *s;
        ended.end_marker = true;  // streams follow one another: each must end with "~"
        const std::vector<unsigned char> bytes = write_screen(ended);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    std::vector<unsigned char> out;
    for (std::int32_t e : idx.entries) {
        const auto v = static_cast<std::uint32_t>(e);
        // Low byte first, the order in which parse_index puts the four bytes together.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<unsigned char>((v >> shift) & 0xFFu));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace nj::scn
