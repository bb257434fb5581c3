// The weights the engine plays with. The tuner (tools/tune) overwrites this
// file with the values it fits; until it has run, they are the hand-set ones.
#include "eval/weights.h"
#include "eval/weights_hand.h"

namespace meval {

const weight_table tuned_weights = make_hand_weights();

}  // namespace meval
