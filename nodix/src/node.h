// Building the BSP tree from a seg set and its post-processing: clockwise
// subsectors, rounded-off and normalised variants for normal nodes.
#ifndef NODIX_NODE_H
#define NODIX_NODE_H

#include "nodix/src/seg.h"

// BuildNodes's result when the level grew past what its lumps can number:
// the level is marked as failed and not built further.
constexpr int BUILD_OVERFLOWED = -1;

int BuildNodes(superblock_t *seg_list, node_t **N, subsec_t **S, int depth, bbox_t *bbox);
void ClockwiseBspTree(node_t *root);
// Drops the record of the subsectors made (ClockwiseBspTree uses it up).
void ForgetMadeSubsecs();
void NormaliseBspTree(node_t *root);
void RoundOffBspTree(node_t *root);
int ComputeBspHeight(node_t *node);

#endif
