// The finale screens.
#ifndef KRAG_F_FINALE_H
#define KRAG_F_FINALE_H

void F_Drawer();

#endif
