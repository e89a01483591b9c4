// The level loader's own steps and state, shared by its source files: the
// map lumps, the GL-node lumps and the map things.
#ifndef KRAG_P_SETUP_LOCAL_H
#define KRAG_P_SETUP_LOCAL_H

#include <cstdint>

// The map marker's lump name, for messages.
extern const char *setup_level_name;
// The map uses the Ulvar layout; the GL nodes are version 5.
extern bool ulvar_level;
extern bool v5_nodes;

// Little-endian fields of lump records.
inline int LumpU16(const uint8_t *p)
{
    return p[0] | (p[1] << 8);
}

inline int LumpS16(const uint8_t *p)
{
    return static_cast<int16_t>(LumpU16(p));
}

inline uint32_t LumpU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A map or GL lump by its expected name: fatal "missing" when the lump
// there is named otherwise. The data stays cached until DoneWithMapLump.
const uint8_t *CacheMapLump(int lump, const char *name, int *length);
void DoneWithMapLump(const uint8_t *data);

// The GL-node lumps after the GL marker G, in this order.
void LoadGLVertexes(int lump);
void LoadGLSegs(int lump);
void LoadGLSubsectors(int lump);
void LoadGLNodes(int lump);

// The map's things, spawned from their definitions.
void LoadThings(int lump);
// Forgets the unknown thing types met on the previous level.
void ClearUnknownThings();

#endif
