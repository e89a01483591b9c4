// The option pages: text menus of labelled rows that show and change
// settings, shown inside an open menu while option_menuon is set. Each row
// names the variable it edits and the routine that applies a change.
#ifndef KRAG_M_OPTION_H
#define KRAG_M_OPTION_H

struct event_t;
class cvar_c;
class image_c;
class style_c;

enum optrow_kind_e
{
    // Not selectable; its label, if any, is still drawn.
    ROW_BLANK = 0,
    ROW_CHOICE = 1,
    ROW_ACTION = 2,
    ROW_SLIDER = 3,
    ROW_KEY = 4,
    ROW_TOGGLE = 5
};

// What a row edits: an int (choice, slider and key rows), a bool (toggle
// rows) or a cvar, whose integer value the row reads and which it assigns
// whole, so its text, float and change counter follow.
struct optvalue_t
{
    int *i;
    bool *b;
    cvar_c *cvar;
};

struct optrow_t
{
    int kind;
    char label[48];
    // The choice names separated by "/" (choice and toggle rows).
    const char *choices;
    // Choices of a choice row; cells of a slider row.
    int choice_count;
    optvalue_t value;
    // Called after a change with the key that caused it; on action rows
    // called instead of a change.
    void (*on_change)(int key);
    // A language entry shown while the row is under the cursor.
    const char *help;
};

struct optpage_t
{
    optrow_t *rows;
    int row_count;
    style_c **style_ref;
    // Labels end at this x; values start 15 units further right.
    int centre_x;
    int title_x;
    char title_name[10];
    const image_c *title_image;
    // The row under the cursor, kept when the page is left.
    int current;
    // Non-empty on the key-binding pages only.
    char key_page_name[24];
};

void M_OptMenuInit();
// The main menu's options entry and F5.
void M_Options(int);
// Adapts the multiplayer rows of the main options page to the game state.
void M_OptCheckNetgame();
bool M_OptResponder(event_t *ev, int key);
void M_OptDrawer();
void M_OptTicker();
// Leave the option pages for the host or join page.
void M_HostNetGame(int);
void M_JoinNetGame(int);

// The page shown and whether a key is awaited for a binding.
const optpage_t *M_OptCurrentPage();
bool M_OptAwaitingKey();

#endif
