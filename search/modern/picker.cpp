#include "search/modern/picker.h"

#include <cassert>

#include "board/captures.h"
#include "search/modern/exchange.h"
#include "search/tt.h"

namespace {

// Sorts a run of rated moves best first by insertion (the runs are short);
// equal scores keep their order.
template <typename T>
void sort_best_first(T* first, int n) {
    for (int i = 1; i < n; ++i) {
        const T x = first[i];
        int j = i - 1;
        for (; j >= 0 && first[j].score < x.score; --j) first[j + 1] = first[j];
        first[j + 1] = x;
    }
}

#ifndef NDEBUG
// The number of legal moves of pos, and whether m is one of them exactly as
// the generator writes it (the checked builds hold every move made without
// a list against the list).
int legal_count(position* pos) {
    move_entry list[MAX_MOVES];
    return generate_legal_moves(pos, list);
}

bool listed(position* pos, const move_entry& m) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    for (int i = 0; i < n; ++i)
        if (same_move_of(list[i], m) && list[i].captured == m.captured && list[i].score == m.score) return true;
    return false;
}
#endif

// The history of a quiet move: its butterfly entry and the continuation
// entries after the moves one and two plies before (rows null for none).
inline int history_of(const position* pos, move_history& h, const int16_t* row1, const int16_t* row2,
                      const move_entry& m) {
    const int to = piece_square(pos->board[m.from], m.to);
    int v = *h.butterfly_of(pos->color, m);
    if (row1 != nullptr) v += row1[to];
    if (row2 != nullptr) v += row2[to];
    return v;
}

}  // namespace

move_picker::move_picker(position* pos, modern_state* st, move_entry* room, uint16_t tt_move, int p, bool in_check)
    : pos_(pos), st_(st), room_(room), tt_move_(tt_move), p_(p), in_check_(in_check) {}

move_picker::move_picker(captures_only, position* pos, modern_state* st, move_entry* room, uint16_t tt_move, int p)
    : pos_(pos), st_(st), room_(room), tt_move_(tt_move), p_(p), captures_only_(true), skip_quiets_(true) {}

const int16_t* move_picker::continuation_row(int back) const {
    const int prev = st_->at(p_ - back).piece_square;
    return prev >= 0 ? st_->history.continuation[prev] : nullptr;
}

int move_picker::quiet_score(const move_entry& m) const {
    return history_of(pos_, st_->history, continuation_row(1), continuation_row(2), m);
}

bool move_picker::hand_out(const move_entry& m, move_entry* out) {
    *out = m;
    ++handed_out_;
    return true;
}

bool move_picker::handed_early(const move_entry& m) const {
    for (int i = 0; i < early_count_; ++i)
        if (same_move_of(early_[i], m)) return true;
    return false;
}

bool move_picker::fresh_quiet(const move_entry& named, move_entry* out) {
    if (named.from == 0) return false;
    move_entry m;
    if (!legal_move(pos_, named.from, named.to, named.type, &m) || is_noisy(m) || handed_early(m)) return false;
    assert(listed(pos_, m));
    early_[early_count_++] = m;
    return hand_out(m, out);
}

bool move_picker::table_move(move_entry* out) {
    move_entry m;
    if (!tt_unpack_move(pos_, tt_move_, &m)) return false;
    if (captures_only_) {
        // only a move the capture generator would write
        const int queen = pos_->color == WHITE ? MV_PROMO_WQ : MV_PROMO_BQ;
        if (!((m.type == MV_NORMAL && m.captured != 0) || m.type == MV_EP || m.type == queen)) return false;
    } else {
        if (!leaves_king_safe(pos_, m)) return false;
        assert(listed(pos_, m));
    }
    early_[early_count_++] = m;
    return hand_out(m, out);
}

void move_picker::generate_noisy() {
    // most valuable victim first, then the least valuable attacker; a queen
    // promotion counts as winning a queen, the other promotions go with the
    // losing captures
    const int n = captures_only_ ? makepseudocaptures(pos_, room_) : generate_noisy_moves(pos_, room_, in_check_);
    for (int i = 0; i < n; ++i) {
        const move_entry& m = room_[i];
        if (handed_early(m)) continue;
        const int promo = promotion_kind(m);
        const int score =
            16 * (exchange_value(m.captured) + (promo == QUEEN ? 800 : 0)) - exchange_value(pos_->board[m.from]) / 100;
        if (promo != 0 && promo != QUEEN) bad_[bad_count_++] = rated{score - 100000, i};
        else noisy_[noisy_count_++] = rated{score, i};
    }
    noisy_total_ = n;  // the quiet moves go after the noisy ones
    sort_best_first(noisy_, noisy_count_);
}

void move_picker::generate_quiets() {
    const int first = noisy_total_;
    const int n = generate_quiet_moves(pos_, room_ + first, in_check_);
    const int16_t* row1 = continuation_row(1);
    const int16_t* row2 = continuation_row(2);
    for (int i = first; i < first + n; ++i)
        if (!handed_early(room_[i]))
            quiet_[quiet_count_++] = rated{history_of(pos_, st_->history, row1, row2, room_[i]), i};
    sort_best_first(quiet_, quiet_count_);
}

bool move_picker::next(move_entry* out) {
    for (;;) {
        switch (stage_) {
            case TABLE:
                stage_ = GENERATE_NOISY;
                if (tt_move_ != 0 && table_move(out)) return true;
                break;
            case GENERATE_NOISY:
                generate_noisy();
                cursor_ = 0;
                stage_ = GOOD_CAPTURES;
                break;
            case GOOD_CAPTURES: {
                if (cursor_ >= noisy_count_) {
                    stage_ = KILLERS;
                    break;
                }
                const rated r = noisy_[cursor_++];
                // a capture that loses material waits for the end
                if (!see_at_least(pos_, room_[r.index], 0)) {
                    bad_[bad_count_++] = r;
                    break;
                }
                return hand_out(room_[r.index], out);
            }
            case KILLERS:
                if (skip_quiets_ || killer_index_ >= 2) {
                    stage_ = COUNTER;
                    break;
                }
                if (fresh_quiet(st_->at(p_).killer[killer_index_++], out)) return true;
                break;
            case COUNTER: {
                stage_ = GENERATE_QUIETS;
                const int prev = st_->at(p_ - 1).piece_square;
                if (skip_quiets_ || prev < 0) break;
                if (fresh_quiet(st_->history.counter[prev], out)) return true;
                break;
            }
            case GENERATE_QUIETS:
                if (!skip_quiets_) generate_quiets();
                cursor_ = 0;
                stage_ = QUIETS;
                break;
            case QUIETS:
                if (skip_quiets_ || cursor_ >= quiet_count_) {
                    stage_ = BAD_CAPTURES;
                    sort_best_first(bad_, bad_count_);
                    cursor_ = 0;
                    break;
                }
                return hand_out(room_[quiet_[cursor_++].index], out);
            case BAD_CAPTURES:
                if (cursor_ >= bad_count_) {
                    stage_ = DONE;
                    // every legal move came, and none twice
                    assert(captures_only_ || skip_quiets_ || handed_out_ == legal_count(pos_));
                    break;
                }
                return hand_out(room_[bad_[cursor_++].index], out);
            default:
                return false;
        }
    }
}
