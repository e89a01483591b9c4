// Cheat codes: words typed during play, each the text of a language entry,
// that change the console player's state; the level and music changes
// they ask for.
#ifndef KRAG_M_CHEAT_H
#define KRAG_M_CHEAT_H

// One word being matched.
struct cheatseq_t
{
    const char *sequence;
    // The next character to match inside `sequence`; null before the
    // first key.
    const char *position;
};

// Advances the word by one typed key (its low 8 bits); true when the key
// completed it. A mismatch starts the word again without trying the key
// against its first character. An empty or unset word never completes.
bool M_CheckCheat(cheatseq_t *seq, char key);

// The automap's reveal word.
extern cheatseq_t cheat_amap;

// Starts a new game on the named level with the current skill, or says
// that it cannot; null (a cancelled question) does nothing.
void M_ChangeLevelCheat(const char *name);
// Switches to the music of the playlist number in the text; null and
// anything but a positive number do nothing.
void M_ChangeMusicCheat(const char *text);

struct event_t;

// Offers a key press to every word; never uses the event.
bool M_CheatResponder(event_t *ev);

// Reads every word from the language table.
void M_CheatInit();

#endif
