/*
 * Hands out a node's legal moves lazily, one stage after another, so that a cutoff spares the
 * scoring and exchange tests of later stages. The constructor splits the list into noisy and quiet
 * moves by index and never reorders the list itself. A stage may offer a move that an earlier one
 * gave out; the marks in used_ keep it from coming twice.
 */
#include "search/modern/picker.h"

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

}  // namespace

move_picker::move_picker(const position* pos, modern_state* st, move_entry* list, int n, uint16_t tt_move, int p)
    : pos_(pos), st_(st), list_(list), n_(n), tt_move_(tt_move), p_(p) {
    for (int i = 0; i < n; ++i) {
        used_[i] = false;
        if (is_noisy(list[i])) noisy_[noisy_count_++] = rated{0, i};
        else quiet_[quiet_count_++] = rated{0, i};
    }
}

// Sums three entries, each within HISTORY_MAX, so the score stays within 3 * 16384 = 49152 either
// way. An earlier ply without a move, such as a null move or one before the root, has index -1 and
// adds nothing.
int move_picker::quiet_score(const move_entry& m) const {
    move_history& h = st_->history;
    const int to = piece_square(pos_->board[m.from], m.to);
    int v = *h.butterfly_of(pos_->color, m);
    const int prev1 = st_->at(p_ - 1).piece_square;
    const int prev2 = st_->at(p_ - 2).piece_square;
    if (prev1 >= 0) v += h.continuation[prev1][to];
    if (prev2 >= 0) v += h.continuation[prev2][to];
    return v;
}

bool move_picker::take(int i, move_entry* out) {
    if (used_[i]) return false;
    used_[i] = true;
    *out = list_[i];
    return true;
}

// Killers and counter moves come from other positions and may not be legal here, so they count
// only when found in this node's list. An empty slot has from 0.
int move_picker::find_quiet(const move_entry& m) const {
    if (m.from == 0) return -1;
    for (int k = 0; k < quiet_count_; ++k) {
        const int i = quiet_[k].index;
        if (!used_[i] && same_move_of(list_[i], m)) return i;
    }
    return -1;
}

bool move_picker::next(move_entry* out) {
    for (;;) {
        switch (stage_) {
            case TABLE:
                // The stage moves on before the return, so the next call resumes after it. A table
                // move that is not in the list is passed over.
                stage_ = SCORE_NOISY;
                if (tt_move_ != 0)
                    for (int i = 0; i < n_; ++i)
                        if (tt_same_move(list_[i], tt_move_)) return take(i, out);
                break;
            case SCORE_NOISY: {
                // most valuable victim first, then the least valuable attacker;
                // a queen promotion counts as winning a queen, the other
                // promotions go with the losing captures
                int kept = 0;
                for (int k = 0; k < noisy_count_; ++k) {
                    const move_entry& m = list_[noisy_[k].index];
                    const int promo = promotion_kind(m);
                    // The factor 16 keeps the victim first: victims of different value differ by
                    // at least 16 * 100 = 1600, while the attacker takes off at most 200, for a
                    // king. Pawn takes queen scores 14399, queen takes queen 14391.
                    const int score = 16 * (exchange_value(m.captured) + (promo == QUEEN ? 800 : 0)) -
                                      exchange_value(pos_->board[m.from]) / 100;
                    // Taking off 100000 sorts these promotions behind the losing captures. The
                    // others close up in place, which works because kept never passes k.
                    if (promo != 0 && promo != QUEEN) bad_[bad_count_++] = rated{score - 100000, noisy_[k].index};
                    else noisy_[kept++] = rated{score, noisy_[k].index};
                }
                noisy_count_ = kept;
                sort_best_first(noisy_, noisy_count_);
                cursor_ = 0;
                stage_ = GOOD_CAPTURES;
                break;
            }
            case GOOD_CAPTURES: {
                if (cursor_ >= noisy_count_) {
                    stage_ = KILLERS;
                    break;
                }
                const rated r = noisy_[cursor_++];
                if (used_[r.index]) break;
                // a capture that loses material waits for the end
                if (!see_at_least(pos_, list_[r.index], 0)) {
                    // It keeps its score, by which bad_ is sorted once the quiet moves are done.
                    bad_[bad_count_++] = r;
                    break;
                }
                if (take(r.index, out)) return true;
                break;
            }
            case KILLERS: {
                if (skip_quiets_ || killer_index_ >= 2) {
                    stage_ = COUNTER;
                    break;
                }
                // The index advances even when the killer is not found, so each slot is tried
                // once.
                const int i = find_quiet(st_->at(p_).killer[killer_index_++]);
                if (i >= 0 && take(i, out)) return true;
                break;
            }
            case COUNTER: {
                stage_ = SCORE_QUIETS;
                const int prev = st_->at(p_ - 1).piece_square;
                if (skip_quiets_ || prev < 0) break;
                const int i = find_quiet(st_->history.counter[prev]);
                if (i >= 0 && take(i, out)) return true;
                break;
            }
            case SCORE_QUIETS:
                if (!skip_quiets_) {
                    for (int k = 0; k < quiet_count_; ++k) quiet_[k].score = quiet_score(list_[quiet_[k].index]);
                    sort_best_first(quiet_, quiet_count_);
                }
                cursor_ = 0;
                stage_ = QUIETS;
                break;
            case QUIETS: {
                // The caller may skip quiets between two calls, so the flag is tested again before
                // each quiet move.
                if (skip_quiets_ || cursor_ >= quiet_count_) {
                    stage_ = BAD_CAPTURES;
                    sort_best_first(bad_, bad_count_);
                    cursor_ = 0;
                    break;
                }
                if (take(quiet_[cursor_++].index, out)) return true;
                break;
            }
            case BAD_CAPTURES: {
                if (cursor_ >= bad_count_) {
                    stage_ = DONE;
                    break;
                }
                if (take(bad_[cursor_++].index, out)) return true;
                break;
            }
            default:
                return false;
        }
    }
}
