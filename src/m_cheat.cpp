// Cheat codes: matching typed keys against the words, and the level change.
#include "src/m_cheat.h"

cheatseq_t cheat_amap = {nullptr, nullptr};

bool M_CheckCheat(cheatseq_t *seq, char key)
{
    // A language file that blanks a word switches that cheat off.
    if (!seq->sequence || !seq->sequence[0])
        return false;

    if (!seq->position)
        seq->position = seq->sequence;

    if (*seq->position == key)
        seq->position++;
    else
        seq->position = seq->sequence;

    if (*seq->position == 0)
    {
        seq->position = seq->sequence;
        return true;
    }
    return false;
}

// not built yet: the cheats; changing level does nothing.
void M_ChangeLevelCheat(const char *)
{
}

// not built yet: the music cheat.
void M_ChangeMusicCheat(const char *)
{
}

// not built yet: the cheat sequences.
void M_CheatInit()
{
}

// not built yet: cheat matching.
bool M_CheatResponder(event_t *)
{
    return false;
}
