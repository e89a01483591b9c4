// Language string tables: the text of every reference in each language.
#include "qsl/language.h"

language_c language;

// not built yet: the language tables; until they are read every reference is its own text.
const char *language_c::operator[](const char *ref)
{
    return ref;
}
