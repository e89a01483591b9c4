// Language string tables: the texts read from every source gathered per
// reference and language, compiled into one sorted reference table and one
// text box per language, and looked up with fallback to other languages.
#include "qsl/language.h"

#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "qsl/containers.h"

language_c language;

namespace
{
// Reference names compare without regard to case, letters as lower case.
struct ref_less_s
{
    bool operator()(const std::string &a, const std::string &b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// One reference's texts, one per language, in the order the languages
// first gave it one.
typedef std::vector<std::pair<int, std::string>> ref_texts_t;

// What the sources have given until the tables are compiled. A reference
// keeps the spelling it was first read with.
class qsl_bi_lang_c
{
public:
    void SetLanguage(const char *name);
    void AddText(const char *ref, const char *text);
    void Compile(language_c &lang);

    plib::strlist_c langnames;

private:
    int current_lang = -1;
    std::map<std::string, ref_texts_t, ref_less_s> refs;
};
}

static qsl_bi_lang_c *lang_buildinfo;

void qsl_bi_lang_c::SetLanguage(const char *name)
{
    for (int i = 0; i < langnames.GetSize(); i++)
    {
        if (strcasecmp(langnames[i], name) == 0)
        {
            current_lang = i;
            return;
        }
    }
    current_lang = langnames.Insert(name);
}

void qsl_bi_lang_c::AddText(const char *ref, const char *text)
{
    PLIB_ASSERT(current_lang >= 0);

    ref_texts_t &texts = refs[ref];
    for (auto &entry : texts)
    {
        if (entry.first == current_lang)
        {
            entry.second = text;
            return;
        }
    }
    texts.emplace_back(current_lang, text);
}

void qsl_bi_lang_c::Compile(language_c &lang)
{
    lang.LoadLanguageChoices(langnames);

    plib::strlist_c ref_list;
    for (const auto &ref : refs)
        ref_list.Insert(ref.first.c_str());
    lang.LoadLanguageReferences(ref_list);

    for (int l = 0; l < langnames.GetSize(); l++)
    {
        plib::strlist_c value_list;
        for (const auto &ref : refs)
        {
            const char *text = nullptr;
            for (const auto &entry : ref.second)
                if (entry.first == l)
                    text = entry.second.c_str();
            value_list.Insert(text);
        }
        lang.LoadLanguageValues(l, value_list);
    }
}

//
// The compiled tables
//

language_c::language_c() : values(nullptr), current(-1) {}

language_c::~language_c()
{
    Clear();
}

void language_c::Clear()
{
    choices.Clear();
    refs.Clear();
    delete[] values;
    values = nullptr;
    current = -1;
}

// The references are sorted by case-insensitive comparison and unique
// under it, so a binary search finds the one match.
int language_c::Find(const char *ref) const
{
    if (!ref || !values)
        return -1;

    int low = 0, high = refs.GetSize() - 1;
    while (low <= high)
    {
        int mid = low + (high - low) / 2;
        int cmp = strcasecmp(ref, refs[mid]);
        if (cmp == 0)
            return mid;
        if (cmp < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

const char *language_c::GetName(int index) const
{
    if (index < 0)
        index = current;
    if (index < 0 || index >= choices.GetSize())
        return nullptr;
    return choices[index];
}

bool language_c::IsValidRef(const char *ref) const
{
    return Find(ref) >= 0;
}

void language_c::LoadLanguageChoices(const plib::strlist_c &list)
{
    choices.Set(list);
}

void language_c::LoadLanguageReferences(const plib::strlist_c &list)
{
    delete[] values;
    refs.Set(list);
    values = new plib::strbox_c[choices.GetSize()];
}

void language_c::LoadLanguageValues(int index, const plib::strlist_c &list)
{
    if (values && index >= 0 && index < choices.GetSize() && list.GetSize() == refs.GetSize())
        values[index].Set(list);
}

bool language_c::Select(const char *name)
{
    if (!name)
        return false;
    for (int i = 0; i < choices.GetSize(); i++)
    {
        if (choices[i] && QSL_CompareName(choices[i], name) == 0)
        {
            current = i;
            return true;
        }
    }
    return false;
}

bool language_c::Select(int index)
{
    if (index < 0 || index >= choices.GetSize())
        return false;
    current = index;
    return true;
}

const char *language_c::operator[](const char *ref) const
{
    if (!ref)
        return nullptr;

    int index = Find(ref);
    if (index < 0 || current < 0 || current >= choices.GetSize())
        return ref;

    // A box that never got its texts (a failed load) has no entries.
    auto text_of = [&](int lang) -> const char * {
        return values[lang].GetSize() > index ? values[lang][index] : nullptr;
    };

    if (const char *text = text_of(current))
        return text;
    for (int lang = 0; lang < choices.GetSize(); lang++)
        if (lang != current)
            if (const char *text = text_of(lang))
                return text;
    return ref;
}

//
// Reading
//

static void LanguageStartEntry(const char *name, bool)
{
    lang_buildinfo->SetLanguage(QSL_EntryName(name, "language", "DEAD_LANGUAGE"));
}

static void LanguageParseField(const char *field, const char *contents, int, bool is_last)
{
    if (!is_last)
    {
        QSL_WarnError("Unexpected comma `,' in LANGUAGE.LDF\n");
        return;
    }
    lang_buildinfo->AddText(field, contents);
}

static void LanguageFinishEntry()
{
}

// Whatever the sources gave so far is dropped, as #CLEARALL does for the
// kinds that honour it.
static void LanguageClearAll()
{
    language.Clear();
    delete lang_buildinfo;
    lang_buildinfo = new qsl_bi_lang_c;
}

static const readinfo_s language_readinfo = {
    "Languages",        "language.ldf",     "QSLLANG",           "LANGUAGES",      nullptr, 0,
    LanguageStartEntry, LanguageParseField, LanguageFinishEntry, LanguageClearAll,
};

bool QSL_ReadLangs(const void *data, int size)
{
    PLIB_ASSERT(lang_buildinfo);
    return QSL_ReadKind(language_readinfo, data, size);
}

void QSL_LanguageInit()
{
    language.Clear();
    delete lang_buildinfo;
    lang_buildinfo = new qsl_bi_lang_c;
}

void QSL_LanguageCleanUp()
{
    PLIB_ASSERT(lang_buildinfo);

    if (lang_buildinfo->langnames.GetSize() == 0)
        plib::FatalError("Missing languages !\n");

    lang_buildinfo->Compile(language);

    delete lang_buildinfo;
    lang_buildinfo = nullptr;
}
