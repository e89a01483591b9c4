// The start-up progress screen: the program's logo and the start-up bar,
// and while GL nodes are built the nodes builder's logo and bar, which
// fades once building has finished.
#ifndef KRAG_R_PROGRESS_H
#define KRAG_R_PROGRESS_H

// Draws one whole progress screen and shows it: the main percentage and
// the nodes builder's (below 0 for none).
void RGL_DrawProgress(int main_perc, int nodes_perc);

// The built-in grey-scale pictures (one luminance byte a pixel, bottom row
// first), unpacked on first use and kept for the run.
const unsigned char *RGL_LogoImage(int *w, int *h);
const unsigned char *RGL_InitImage(int *w, int *h);
const unsigned char *RGL_NodixImage(int *w, int *h);
const unsigned char *RGL_BuildImage(int *w, int *h);

#endif
