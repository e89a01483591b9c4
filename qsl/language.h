// Language string tables: the text of every reference in each language.
#ifndef KRAG_QSL_LANGUAGE_H
#define KRAG_QSL_LANGUAGE_H

class language_c
{
public:
    // The text of `ref` in the current language, or `ref` itself when no
    // language has it.
    const char *operator[](const char *ref);
};

extern language_c language;

#endif
