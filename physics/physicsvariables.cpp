// The console variables of the physics, registered before main runs.

#include "console/zrconsole.h"
#include "physics/physics.h"

#if TESSEL_CSG
// Defines the tunable globals of the physics and, gravity aside, hands the address of each to a
// static ConsoleFunc under the same name, so that the console works on the variable itself.
// TESSEL_CSG picks one of two sets; the variables after the #endif exist in both builds. Statics
// in one file are initialised in order of definition, so the entries can rely on the variables
// above them.
int rungekutta = 1;
float restitution = 0.4f;
float coloumb = 0.3f;
int usetimeloss = 1;
static ConsoleFunc rungekutta_var("rungekutta", &rungekutta);
static ConsoleFunc restitution_var("restitution", &restitution);
static ConsoleFunc coloumb_var("coloumb", &coloumb);
static ConsoleFunc usetimeloss_var("usetimeloss", &usetimeloss);
#else
int precise = 1;
float elasticity = 0.4f;
float lateral = 0.0f;
int filterslow = 1;
int edgelimit = 30;
int filterimpact = 0;
static ConsoleFunc precise_var("precise", &precise);
static ConsoleFunc elasticity_var("elasticity", &elasticity);
static ConsoleFunc lateral_var("lateral", &lateral);
static ConsoleFunc filterslow_var("filterslow", &filterslow);
static ConsoleFunc edgelimit_var("edgelimit", &edgelimit);
static ConsoleFunc filterimpact_var("filterimpact", &filterimpact);
#endif
int begindeath = 10;
// Compared with a body's rest counter, which freezes the body once it is greater: with 99, a count
// of 100 is the first frozen one.
int dead = 99;
int nudge = 1;
float timeToGoBallistic = 1.0f;
float3 gravity(0, 0, -10); // registered by the player module, which walks under it too
float gravity_multiplier = 0.5f;
float springk = 12.56f;
float damping = 0.25f;
int averageimpact = 0;
float hack_impulse = 0.0f;
int shadow = 1;

static ConsoleFunc begindeath_var("begindeath", &begindeath);
static ConsoleFunc dead_var("dead", &dead);
static ConsoleFunc nudge_var("nudge", &nudge);
static ConsoleFunc timeToGoBallistic_var("timeToGoBallistic", &timeToGoBallistic);
static ConsoleFunc gravity_multiplier_var("gravity_multiplier", &gravity_multiplier);
static ConsoleFunc springk_var("springk", &springk);
static ConsoleFunc damping_var("damping", &damping);
static ConsoleFunc averageimpact_var("averageimpact", &averageimpact);
static ConsoleFunc hack_impulse_var("hack_impulse", &hack_impulse);
static ConsoleFunc shadow_var("shadow", &shadow);
