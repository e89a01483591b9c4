// The tic layer: turns real time into tics, builds each local player's
// commands ahead of the game, hands them out as game tics run, and gives
// the renderer the fraction of a tic between the last two tics.
#ifndef KRAG_N_NETWORK_H
#define KRAG_N_NETWORK_H

// Game tics run, and tics whose commands have been built, since the last
// reset; commands are built at most six tics ahead.
extern int gametic;
extern int maketic;

// The network base port: 26710 unless -port gives another.
extern int base_port;

// The platform services the tic layer reads; tests replace them to drive
// time and input.
struct tic_platform_t
{
    // Tics of 1/35 s, and milliseconds, of one clock.
    int (*get_time)();
    int (*get_millies)();
    void (*sleep)(int milliseconds);
    // Moves the devices' pending input into the event queue.
    void (*get_events)();
};
void N_SetPlatform(const tic_platform_t &platform);
void N_ResetPlatform();

void N_InitNetwork();

// Processes input and builds the commands of every tic that has come due;
// returns the current tic time.
int N_NetUpdate(bool do_delay = false);
// How many tics the main loop runs now (1 to 6); *is_fresh is cleared when
// a wait for commands gave up and no game tic may run.
int N_TryRunTics(bool *is_fresh);
// At the start of a game tic: each player's command of the tic becomes
// its current one, and gametic advances.
void N_TiccmdTicker();
void N_ResetTics();
// One step of command building; true when a tic was built.
bool N_BuildTiccmds();

// Interpolation between the last two game tics for the frame being drawn.
float N_CalculateCurrentSubTickPosition();
void N_SetInterpolater();
float N_GetInterpolater();
void N_ResetInterpolater();
float N_Interpolate(float a, float b);

// No game data travels over the network: these keep the calls of a
// network game and do nothing.
void N_QuitNetGame();
bool N_OpenBroadcastSocket(bool is_host);
void N_CloseBroadcastSocket();
void N_SendBroadcastDiscovery();

#endif
