#ifndef KR_INTENT_WORD_GLSL
#define KR_INTENT_WORD_GLSL
// The word intent leaves at a pair's first cell for apply (0: nothing to do).
const uint kIntentSwap = 1u;        // the two cells trade places
const uint kIntentFlipFirst = 2u;   // the first cell's liquid turns its flow direction
const uint kIntentFlipSecond = 4u;  // the second cell's liquid turns its flow direction
#endif
