// Language string tables: the text of every reference in each language, the
// current language, and the reading of the LANGUAGES kind into them.
#ifndef KRAG_QSL_LANGUAGE_H
#define KRAG_QSL_LANGUAGE_H

#include "plib/strings.h"

class language_c
{
public:
    language_c();
    ~language_c();

    language_c(const language_c &) = delete;
    language_c &operator=(const language_c &) = delete;

    void Clear();

    // The index of the reference (case ignored), or -1.
    int Find(const char *ref) const;
    // The language at index, the current one for a negative index; null
    // when there is none.
    const char *GetName(int index = -1) const;
    bool IsValidRef(const char *ref) const;

    void LoadLanguageChoices(const plib::strlist_c &list);
    // The sorted references; every language gets an empty text box.
    void LoadLanguageReferences(const plib::strlist_c &list);
    // One text (or null) per reference for language index.
    void LoadLanguageValues(int index, const plib::strlist_c &list);

    // The first language whose name matches; false and no change for none.
    bool Select(const char *name);
    bool Select(int index);

    // The text of `ref` in the current language, else the first language
    // that has one, else `ref` itself.
    const char *operator[](const char *ref) const;

    int GetChoiceCount() const { return choices.GetSize(); }

private:
    plib::strbox_c choices;
    plib::strbox_c refs;
    // One box per language once the tables are built; null before.
    plib::strbox_c *values;
    int current;
};

extern language_c language;

bool QSL_ReadLangs(const void *data, int size);

void QSL_LanguageInit();
// Compiles what the sources gave into `language`.
void QSL_LanguageCleanUp();

#endif
