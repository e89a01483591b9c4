// The finale screens.
#include "src/f_finale.h"

#include "qsl/levels.h"
#include "src/am_map.h"

static gameaction_e after_finale = GA_NONE;

static bool HasSomethingToShow(const map_finaledef_c *f)
{
    const char *text = f->text;
    return (text && text[0]) || f->pics.GetSize() > 0 || f->docast || f->dobunny;
}

// not built yet: the finale's stages; one with something to show ends at its first tic.
void F_StartFinale(const map_finaledef_c *f, gameaction_e next)
{
    if (!HasSomethingToShow(f))
    {
        if (next != GA_NONE)
            gameaction = next;
        return;
    }
    automapactive = false;
    after_finale = next;
    gamestate = GS_FINALE;
}

void F_Ticker()
{
    if (after_finale != GA_NONE)
        gameaction = after_finale;
    after_finale = GA_NONE;
}

bool F_Responder(event_t *)
{
    return false;
}

// not built yet: drawing it.
void F_Drawer()
{
}
