// Boom generalised line and sector types: numbers that encode a whole
// behaviour in their bit fields, decoded into line and sector types on
// first use and kept until the level ends.
#ifndef KRAG_QSL_BOOM_H
#define KRAG_QSL_BOOM_H

#include "qsl/sectors.h"

extern linetype_container_c genlinetypes;
extern sectortype_container_c gensectortypes;

bool QSL_IsBoomLineType(int number);
bool QSL_IsBoomSectorType(int number);

// The decoded type of a generalised number, made once and then cached;
// never null.
linetype_c *QSL_BoomGetGenLine(int number);
sectortype_c *QSL_BoomGetGenSector(int number);

// Decode a number into a type that holds its defaults.
void QSL_BoomMakeGenLine(linetype_c *line, int number);
void QSL_BoomMakeGenSector(sectortype_c *sec, int number);

// Forgets every generated type (at a level's end and before a load).
void QSL_BoomClearGenTypes();

#endif
