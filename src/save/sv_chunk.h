// The save file container: a header, top-level chunks each compressed on
// its own, nested chunks and typed values inside them, and a trailer with
// the checksum of the whole file. One file is open at a time.
#ifndef KRAG_SV_CHUNK_H
#define KRAG_SV_CHUNK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/engine/m_math.h"

constexpr uint32_t SAVE_VERSION = 0x20406;
constexpr uint32_t SAVE_OLDEST_VERSION = 0x13401;

// Strings of the save code: arrays made with new[]; null stays null.
char *SV_DupString(const char *text);
void SV_FreeString(const char *text);

void SV_ChunkInit();
void SV_ChunkShutdown();

// Writing. The file is written beside `path` and replaces it only when
// SV_CloseWriteFile finds every write, flush and sync done: a failed save
// keeps the old file.
bool SV_OpenWriteFile(const char *path, uint32_t version);
bool SV_PushWriteChunk(const char *id);
bool SV_PopWriteChunk();
void SV_PutByte(uint8_t value);
void SV_PutShort(uint16_t value);
void SV_PutInt(uint32_t value);
void SV_PutAngle(angle_t value);
void SV_PutFloat(float value);
// Strings of 65536 bytes or more do not fit the length field: they are
// refused (the file is then failed).
void SV_PutString(const char *text);
void SV_PutMarker(const char *id);
// True when the file is complete and in place.
bool SV_CloseWriteFile();
// The same writing into memory, for a copy of the running game that is
// kept only while a load is tried; the bytes are those a file would get.
void SV_OpenWriteBuffer(uint32_t version);
// False, with nothing handed out, when a write failed.
bool SV_CloseWriteBuffer(std::vector<uint8_t> *out);

// Reading. Damage sets the error flag with a warning; values then read as
// 0 and strings as null.
bool SV_OpenReadFile(const char *path);
// The same over bytes already in memory.
void SV_OpenReadBuffer(const uint8_t *data, size_t length);
bool SV_VerifyHeader(int *version);
bool SV_VerifyContents();
bool SV_GetMarker(char id[5]);
bool SV_PushReadChunk(const char *id);
uint8_t SV_GetByte();
uint16_t SV_GetShort();
uint32_t SV_GetInt();
angle_t SV_GetAngle();
float SV_GetFloat();
char *SV_GetString();
int SV_RemainingChunkSize();
bool SV_PopReadChunk();
bool SV_SkipReadChunk(const char *id);
// The error flag, which is cleared.
int SV_GetError();
// Sets the error flag with that warning, unless it is set already.
void SV_ReadDamage(const char *message);
// The error flag, left as it is.
bool SV_ReadFailed();
// The sum of the uncompressed lengths of the file's chunks, known once the
// contents are verified: no array can hold more elements than it allows.
uint64_t SV_VerifiedDataSize();
bool SV_CloseReadFile();
// Drops the file being read, open chunks and all, without the checks of
// closing it: for a reader that a fatal error interrupted.
void SV_AbandonReadFile();
// A place between top-level chunks to come back to, for a second pass.
size_t SV_ReadMark();
void SV_ReadRewind(size_t mark);

// The float encoding: an exponent field and a 32-bit mantissa.
void SV_EncodeFloat(float value, uint16_t *exponent, int32_t *mantissa);
float SV_DecodeFloat(uint16_t exponent, int32_t mantissa);

#endif
