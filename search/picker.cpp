/*
 * Hands out a node's moves through a resumable state machine: each call of next() continues at the
 * stored stage and leaves as soon as it has a move. The kind array ties the stages together, since
 * a move handed out is marked used and no later stage finds it again. Scores are computed only
 * when their stage is reached, from the board as it stands then, so the position must be back at
 * the node before each call.
 */
#include "search/picker.h"

#include "search/exchange.h"
#include "search/tt.h"

namespace {

enum : uint8_t { USED = 0, GOOD = 1, BAD = 2, QUIET = 3 };

}  // namespace

move_picker::move_picker(const position* pos, modern_state* st, move_entry* list, int n, uint16_t tt_move, int p)
    : pos_(pos), st_(st), list_(list), n_(n), tt_move_(tt_move), p_(p) {
    for (int i = 0; i < n; ++i) kind_[i] = is_noisy(list[i]) ? GOOD : QUIET;
}

// Adds the continuation entries of the moves one and two plies back to the butterfly entry. The
// moving piece is read from the board, so m must not have been made yet.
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
    kind_[i] = USED;
    *out = list_[i];
    return true;
}

int move_picker::best_of(int kind) const {
    int best = -1;
    for (int i = 0; i < n_; ++i)
        if (kind_[i] == kind && (best < 0 || score_[i] > score_[best])) best = i;
    return best;
}

int move_picker::find_quiet(const move_entry& m) const {
    if (m.from == 0) return -1;
    for (int i = 0; i < n_; ++i)
        if (kind_[i] == QUIET && same_move_of(list_[i], m)) return i;
    return -1;
}

bool move_picker::next(move_entry* out) {
    for (;;) {
        switch (stage_) {
            case TABLE:
                stage_ = SCORE_NOISY;
                if (tt_move_ != 0)
                    for (int i = 0; i < n_; ++i)
                        if (tt_same_move(list_[i], tt_move_)) return take(i, out);
                break;
            case SCORE_NOISY:
                // most valuable victim first, then the least valuable attacker;
                // a queen promotion counts as winning a queen
                for (int i = 0; i < n_; ++i)
                    if (kind_[i] == GOOD) {
                        const move_entry& m = list_[i];
                        const int promo = promotion_kind(m);
                        // A queen promotion adds 16 * 800 = 12800, while the attacker's value
                        // counts only by its hundredth, which orders captures of equal victims.
                        score_[i] = 16 * (exchange_value(m.captured) + (promo == QUEEN ? 800 : 0)) -
                                    exchange_value(pos_->board[m.from]) / 100;
                        // Promotions to a lesser piece go straight to the last stage, and the
                        // 100000 taken off puts them behind the losing captures there.
                        if (promo != 0 && promo != QUEEN) kind_[i] = BAD, score_[i] -= 100000;
                    }
                stage_ = GOOD_CAPTURES;
                break;
            case GOOD_CAPTURES: {
                const int i = best_of(GOOD);
                if (i < 0) {
                    stage_ = KILLERS;
                    break;
                }
                // a capture that loses material waits for the end
                if (!see_at_least(pos_, list_[i], 0)) {
                    // The stage stays as it is, so the loop tries the next best; the exchange test
                    // runs only for a capture that has reached the top.
                    kind_[i] = BAD;
                    break;
                }
                return take(i, out);
            }
            case KILLERS: {
                if (skip_quiets_ || killer_index_ >= 2) {
                    stage_ = COUNTER;
                    break;
                }
                // The index moves on even when the killer is not among this node's unused quiet
                // moves, so each slot is tried once.
                const int i = find_quiet(st_->at(p_).killer[killer_index_++]);
                if (i >= 0) return take(i, out);
                break;
            }
            case COUNTER: {
                stage_ = SCORE_QUIETS;
                const int prev = st_->at(p_ - 1).piece_square;
                if (skip_quiets_ || prev < 0) break;
                const int i = find_quiet(st_->history.counter[prev]);
                if (i >= 0) return take(i, out);
                break;
            }
            case SCORE_QUIETS:
                for (int i = 0; i < n_; ++i)
                    if (kind_[i] == QUIET) score_[i] = quiet_score(list_[i]);
                stage_ = QUIETS;
                break;
            case QUIETS: {
                // The flag is read again on each call, so skip_quiets() can also end this stage
                // halfway.
                const int i = skip_quiets_ ? -1 : best_of(QUIET);
                if (i < 0) {
                    stage_ = BAD_CAPTURES;
                    break;
                }
                return take(i, out);
            }
            case BAD_CAPTURES: {
                const int i = best_of(BAD);
                if (i < 0) {
                    stage_ = DONE;
                    break;
                }
                return take(i, out);
            }
            default:
                return false;
        }
    }
}
