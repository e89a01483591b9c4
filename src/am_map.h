// The automap: its settings and key bindings.
#ifndef KRAG_AM_MAP_H
#define KRAG_AM_MAP_H

// Configuration settings: the map turns with the player; its keys.
extern bool rotatemap;
extern int key_map;
extern int key_am_up, key_am_down, key_am_left, key_am_right;
extern int key_am_zoomin, key_am_zoomout;
extern int key_am_follow, key_am_grid, key_am_mark, key_am_clear;

struct event_t;

// The automap is shown.
extern bool automapactive;
void AM_Ticker();
bool AM_Responder(event_t *ev);
void AM_Stop();

// Fits the map to a newly loaded level.
void AM_InitLevel();

#endif
