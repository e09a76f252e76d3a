// The pattern matcher of Lua 5.1's string library, written to answer as the
// library's own does, with every step of the matcher counted. Character
// classes are ASCII, as the library's are. Steps go to the budget of the run
// in progress in batches; outside a budgeted run they cost nothing.
#include "lua/string_patterns.h"

#include <cstdint>
#include <cstring>

#include <lua.hpp>

#include "lua/sandbox_context.h"

namespace kr {

namespace {

constexpr int kMaxCaptures = 32;
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// Markers kept in a capture's len, negative so that they cannot be mistaken for the length of a
// closed capture, which is 0 or more.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
// Steps gathered before they are charged to the budget.
constexpr int64_t kChargeBatch = 4096;
// Bytes copied or compared that cost one step.
constexpr size_t kBytesPerStep = 64;

// State of one search. Only capture entries below level hold values, and depth counts the nested
// calls of match. Errors raised through L may jump past destructors, so the matcher's frames hold
// plain data only.
struct MatchState {
    const char* src_init;
    const char* src_end;
    lua_State* L;
    int level;
    int depth;
    int64_t steps;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Charges the steps gathered so far.
void settle(MatchState* ms) {
    // The count is cleared before it is charged so that no step is paid for twice. When the charge
    // is refused the error abandons the whole match.
    const int64_t due = ms->steps;
    ms->steps = 0;
    if (!sandbox::charge_budget(ms->L, due)) luaL_error(ms->L, "instruction budget used up");
}

// Fewer than kChargeBatch steps may still be waiting when a search ends, which is why each
// function that runs match calls settle before it returns.
void charge(MatchState* ms, int64_t steps) {
    ms->steps += steps;
    if (ms->steps >= kChargeBatch) settle(ms);
}

bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool is_alpha(int c) { return is_upper(c) || is_lower(c); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_cntrl(int c) { return c < 32 || c == 127; }
bool is_punct(int c) { return c > 32 && c < 127 && !is_alpha(c) && !is_digit(c); }
bool is_xdigit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int to_lower(int c) { return is_upper(c) ? c + ('a' - 'A') : c; }
// Bytes above 127 would be negative where char is signed; the cast keeps range and equality tests
// on 0 to 255.
int uchar(char c) { return static_cast<unsigned char>(c); }

// Returns the position just after one single-character item, which is where a quantifier would
// stand: for "%a+" it points at the '+', for "[a-z]*" at the '*'. It also rejects items cut short
// by the pattern's end, so later code can read a whole item.
const char* class_end(MatchState* ms, const char* p) {
    switch (*p++) {
        case kEsc:
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The first member is consumed before ']' is looked for, so "[]]" is a set holding
            // ']'. An escape takes its next character along, so "%]" does not close the set.
            do {
                if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
                if (*(p++) == kEsc && *p != '\0') p++;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

bool match_class(int c, int cl) {
    bool res;
    switch (to_lower(cl)) {
        case 'a': res = is_alpha(c); break;
        case 'c': res = is_cntrl(c); break;
        case 'd': res = is_digit(c); break;
        case 'l': res = is_lower(c); break;
        case 'p': res = is_punct(c); break;
        case 's': res = is_space(c); break;
        case 'u': res = is_upper(c); break;
        case 'w': res = is_alpha(c) || is_digit(c); break;
        case 'x': res = is_xdigit(c); break;
        case 'z': res = c == 0; break;
        // Any other escaped character stands for itself, which is how "%." matches a dot.
        default: return cl == c;
    }
    // An upper-case class letter negates the class: "%D" accepts whatever "%d" refuses.
    return is_upper(cl) ? !res : res;
}

// `p` at the '[', `ec` at the closing ']'.
bool match_bracket_class(MatchState* ms, int c, const char* p, const char* ec) {
    // Long sets cost more since they are scanned byte by byte: with 130 bytes between p and ec the
    // charge is 1 + 2 steps.
    charge(ms, 1 + (ec - p) / kBytesPerStep);
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (match_class(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // A '-' makes a range only with a member after it; in "[a-]" both 'a' and '-' are
            // plain members. Both ends of a range are included.
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool single_match(MatchState* ms, int c, const char* p, const char* ep) {
    switch (*p) {
        case '.': return true;
        case kEsc: return match_class(c, uchar(*(p + 1)));
        case '[': return match_bracket_class(ms, c, p, ep - 1);
        default: return uchar(*p) == c;
    }
}

const char* match(MatchState* ms, const char* s, const char* p);

const char* match_balance(MatchState* ms, const char* s, const char* p) {
    if (*p == 0 || *(p + 1) == 0) luaL_error(ms->L, "unbalanced pattern");
    // At the text's end *s is the closing NUL, which cannot equal *p because a zero delimiter was
    // refused above.
    if (*s != *p) return nullptr;
    const char b = *p, e = *(p + 1);
    int cont = 1;
    // cont is the number of openers still unclosed. With "()" on "(a(b)c)d" it runs 1, 2, 1, 0 and
    // the result points at 'd'. The closer is tested first, so equal delimiters end at the next
    // one.
    while (++s < ms->src_end) {
        charge(ms, 1);
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Greedy repetition: takes as many characters as fit, then gives them back one at a time until the
// rest of the pattern matches. For "a*ab" on "aaab" it takes 3, fails on "ab", and succeeds with
// 2. A count of zero is tried last.
const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (s + i < ms->src_end && single_match(ms, uchar(*(s + i)), p, ep)) {
        charge(ms, 1);
        i++;
    }
    for (; i >= 0; i--)
        if (const char* res = match(ms, s + i, ep + 1)) return res;
    return nullptr;
}

// Lazy repetition: tries the rest of the pattern first and takes one more character only when that
// fails. It needs no charge of its own because each round calls match, which charges a step.
const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* res = match(ms, s, ep + 1)) return res;
        if (s < ms->src_end && single_match(ms, uchar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

// Opens a capture and matches the rest of the pattern inside this call, so that a failure can drop
// the capture again before the caller tries another path.
const char* start_capture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    const int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = match(ms, s, p);
    if (!res) ms->level--;
    return res;
}

int capture_to_close(MatchState* ms) {
    // The innermost open capture closes first: in "(a(b))" the first ')' ends the second capture.
    for (int level = ms->level - 1; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
    const int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    // Reopened on failure, because backtracking may reach this ')' again at another position.
    if (!res) ms->capture[l].len = kCapUnfinished;
    return res;
}

int check_capture(MatchState* ms, int l) {
    // Turns the digit into an index from 0: '1' gives 0, while '0' gives -1 and is refused. A
    // capture still open is refused too, so "(%1)" is an error.
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
    l = check_capture(ms, l);
    const size_t len = size_t(ms->capture[l].len);
    charge(ms, int64_t(len / kBytesPerStep));
    if (size_t(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

// Matches pattern p at s and returns the end of the match, or null. Items with one way forward
// loop through init, while captures and repetitions call match again for the rest. Depth therefore
// grows with those nested calls and not with plain characters.
const char* match(MatchState* ms, const char* s, const char* p) {
    if (++ms->depth > kMaxPatternDepth) luaL_error(ms->L, "pattern too complex");
init:
    charge(ms, 1);
    switch (*p) {
        case '(':
            if (*(p + 1) == ')')
                s = start_capture(ms, s, p + 2, kCapPosition);
            else
                s = start_capture(ms, s, p + 1, kCapUnfinished);
            break;
        case ')':
            s = end_capture(ms, s, p + 1);
            break;
        // The end of the pattern is success with s as the match's end. A zero byte inside a
        // pattern ends it here as well; "%z" is the way to match one.
        case '\0':
            break;
        case '$':
            // '$' anchors only as the last character; elsewhere it is an ordinary one.
            if (*(p + 1) == '\0') {
                s = s == ms->src_end ? s : nullptr;
                break;
            }
            goto dflt;
        case kEsc:
            switch (*(p + 1)) {
                case 'b':
                    s = match_balance(ms, s, p + 2);
                    if (s) {
                        // Skips '%', 'b' and the two delimiters.
                        p += 4;
                        goto init;
                    }
                    break;
                case 'f': {
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char* ep = class_end(ms, p);
                    // The frontier needs a previous character outside the set and a current one
                    // inside it. The text's start counts as NUL before it, and its end reads the
                    // closing NUL, so "%f[%a]" matches at the start of "the" without consuming
                    // anything.
                    const char previous = s == ms->src_init ? '\0' : *(s - 1);
                    if (match_bracket_class(ms, uchar(previous), p, ep - 1) ||
                        !match_bracket_class(ms, uchar(*s), p, ep - 1)) {
                        s = nullptr;
                        break;
                    }
                    p = ep;
                    goto init;
                }
                default:
                    if (is_digit(uchar(*(p + 1)))) {
                        s = match_capture(ms, s, uchar(*(p + 1)));
                        if (s) {
                            p += 2;
                            goto init;
                        }
                        break;
                    }
                    goto dflt;
            }
            break;
        default:
        dflt: {
            const char* ep = class_end(ms, p);
            // The bound check keeps '.' or a negated class from matching the closing NUL.
            const bool m = s < ms->src_end && single_match(ms, uchar(*s), p, ep);
            switch (*ep) {
                case '?': {
                    const char* res = nullptr;
                    if (m && (res = match(ms, s + 1, ep + 1)) != nullptr) {
                        s = res;
                        break;
                    }
                    // Taking the character failed or was impossible, so the item is skipped and s
                    // stays where it was.
                    p = ep + 1;
                    goto init;
                }
                case '*':
                    s = max_expand(ms, s, p, ep);
                    break;
                case '+':
                    // One character is required here; the rest of '+' is then the same as '*' from
                    // the next position.
                    s = m ? max_expand(ms, s + 1, p, ep) : nullptr;
                    break;
                case '-':
                    s = min_expand(ms, s, p, ep);
                    break;
                default:
                    if (m) {
                        s++;
                        p = ep;
                        goto init;
                    }
                    s = nullptr;
                    break;
            }
            break;
        }
    }
    ms->depth--;
    return s;
}

// With no captures, index 0 stands for the whole match from s to e, so "%1" in a replacement works
// without parentheses. Other indices past level are errors. Position captures are pushed as
// numbers counted from 1.
void push_one_capture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index");
        lua_pushlstring(ms->L, s, size_t(e - s));
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->src_init + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, size_t(l));
}

int push_captures(MatchState* ms, const char* s, const char* e) {
    // A null s means the caller wants explicit captures only: find has already pushed its two
    // positions, so it adds no whole match.
    const int levels = ms->level == 0 && s ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++) push_one_capture(ms, i, s, e);
    return levels;
}

// The pattern argument at `index`, refused over the length cap.
const char* pattern_arg(lua_State* L, int index, size_t* len) {
    const char* p = luaL_checklstring(L, index, len);
    if (*len > kMaxPatternBytes) luaL_error(L, "pattern over 64 KB");
    return p;
}

// The capture array stays unset; level 0 means no entry is read before start_capture fills it.
MatchState new_match_state(lua_State* L, const char* s, size_t len) {
    MatchState ms;
    ms.src_init = s;
    ms.src_end = s + len;
    ms.L = L;
    ms.level = 0;
    ms.depth = 0;
    ms.steps = 0;
    return ms;
}

bool has_pattern_specials(const char* p, size_t len) {
    // strchr also finds the closing NUL of kSpecials, so the is_punct test keeps a zero byte from
    // counting as special.
    for (size_t i = 0; i < len; ++i)
        if (is_punct(uchar(p[i])) && std::strchr(kSpecials, p[i])) return true;
    return false;
}

int find_or_match(lua_State* L, bool find) {
    size_t len = 0, plen = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* p = luaL_checklstring(L, 2, &plen);
    int64_t start = luaL_optinteger(L, 3, 1);
    // Turns the 1-based argument into an offset from 0: on a text of 5, 3 becomes 2 and -1 becomes
    // 4. Values out of range are clamped to the start or the end.
    if (start < 0)
        start += int64_t(len);
    else
        start--;
    if (start < 0) start = 0;
    if (size_t(start) > len) start = int64_t(len);
    if (find && (lua_toboolean(L, 4) || !has_pattern_specials(p, plen))) {
        // Charged before the search, since memmem cannot be interrupted: 6400 remaining bytes cost
        // 100 steps. This path does not apply the pattern length cap.
        if (!sandbox::charge_budget(L, int64_t((len - size_t(start)) / kBytesPerStep)))
            return luaL_error(L, "instruction budget used up");
        const void* q = plen == 0 ? s + start : memmem(s + start, len - size_t(start), p, plen);
        if (q) {
            const int64_t at = static_cast<const char*>(q) - s;
            // For "ll" in "hello" at is 2, which gives positions 3 and 4, both inclusive.
            lua_pushinteger(L, at + 1);
            lua_pushinteger(L, at + int64_t(plen));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    pattern_arg(L, 2, &plen);
    MatchState ms = new_match_state(L, s, len);
    const bool anchor = *p == '^';
    if (anchor) p++;
    const char* from = s + start;
    do {
        // Captures and depth left by a failed start are dropped, but steps keep adding up across
        // starts.
        ms.level = ms.depth = 0;
        if (const char* e = match(&ms, from, p)) {
            settle(&ms);
            if (!find) return push_captures(&ms, from, e);
            lua_pushinteger(L, from - s + 1);
            lua_pushinteger(L, e - s);
            return push_captures(&ms, nullptr, nullptr) + 2;
        }
    } while (from++ < ms.src_end && !anchor);
    settle(&ms);
    lua_pushnil(L);
    return 1;
}

int str_find(lua_State* L) { return find_or_match(L, true); }
int str_match(lua_State* L) { return find_or_match(L, false); }

// Upvalues: the text, the pattern and the position of the next search.
int gmatch_step(lua_State* L) {
    size_t len = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &len);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms = new_match_state(L, s, len);
    // The end position is tried too, so an empty match there counts. After it the stored position
    // is len + 1, the loop does not run and the iteration ends. A leading '^' has no anchor
    // meaning here and matches itself.
    for (const char* from = s + lua_tointeger(L, lua_upvalueindex(3)); from <= ms.src_end; from++) {
        ms.level = ms.depth = 0;
        if (const char* e = match(&ms, from, p)) {
            settle(&ms);
            lua_Integer next = e - s;
            if (e == from) next++;  // an empty match moves on by one
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return push_captures(&ms, from, e);
        }
    }
    settle(&ms);
    return 0;
}

int str_gmatch(lua_State* L) {
    size_t plen = 0;
    // Converts a number argument to a string in place, as the next check does for the pattern, so
    // the closure's first two upvalues are strings.
    luaL_checkstring(L, 1);
    pattern_arg(L, 2, &plen);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_step, 3);
    return 1;
}

void add_bytes(MatchState* ms, luaL_Buffer* b, const char* s, size_t len) {
    charge(ms, int64_t(len / kBytesPerStep));
    luaL_addlstring(b, s, len);
}

// Expands the replacement string: "%0" is the whole match, "%1" to "%9" are captures and any other
// escaped character is itself. With "(a)(b)" matched on "ab", "%2%1" adds "ba".
void add_replacement_text(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l = 0;
    const char* news = lua_tolstring(ms->L, 3, &l);
    charge(ms, int64_t(l / kBytesPerStep));
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEsc) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++;  // the escape; a final one adds the text's closing NUL, as the library's does
        if (!is_digit(uchar(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            add_bytes(ms, b, s, size_t(e - s));
        } else {
            push_one_capture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

// The buffer may keep pieces on the Lua stack, so the function and table cases must leave exactly
// one value on top for luaL_addvalue to take.
void add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            add_replacement_text(ms, b, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = push_captures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        default:  // a table
            push_one_capture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, size_t(e - s));  // nil or false keeps the matched text
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    charge(ms, int64_t(lua_objlen(L, -1) / kBytesPerStep));
    luaL_addvalue(b);
}

int str_gsub(lua_State* L) {
    size_t len = 0, plen = 0;
    const char* src = luaL_checklstring(L, 1, &len);
    const char* p = pattern_arg(L, 2, &plen);
    const int type = lua_type(L, 3);
    // A text of len bytes has len + 1 places to match, counting its end, so the default sets no
    // real limit: an empty pattern on "abc" is replaced 4 times.
    const lua_Integer max_s = luaL_optinteger(L, 4, lua_Integer(len) + 1);
    if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TFUNCTION && type != LUA_TTABLE)
        return luaL_argerror(L, 3, "string/function/table expected");
    const bool anchor = *p == '^';
    if (anchor) p++;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms = new_match_state(L, src, len);
    lua_Integer n = 0;
    while (n < max_s) {
        ms.level = ms.depth = 0;
        const char* e = match(&ms, src, p);
        if (e) {
            n++;
            add_value(&ms, &b, src, e);
        }
        // A match that consumed text moves src to its end. Otherwise one character is copied and
        // skipped, so the loop moves forward even on empty matches.
        if (e && e > src)
            src = e;
        else if (src < ms.src_end)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    // Copies what is left when the replacement limit or an anchor ended the loop early.
    add_bytes(&ms, &b, src, size_t(ms.src_end - src));
    settle(&ms);
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

}  // namespace

void count_string_patterns(lua_State* L) {
    // The string library must be open already: its table is fetched from the registry's loaded
    // modules and changed in place. The final pop leaves the stack as it was.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "string");
    const luaL_Reg functions[] = {
        {"find", str_find}, {"match", str_match}, {"gmatch", str_gmatch}, {"gsub", str_gsub}, {nullptr, nullptr}};
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pop(L, 2);
}

}  // namespace kr
