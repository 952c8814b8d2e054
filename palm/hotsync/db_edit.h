// `palm db new|add|set|delete`: making and editing memo-style record
// databases from the command line, as a user would on the handheld.
#pragma once
#include "palm/handheld/handheld.h"
#include "palm/hotsync/cli.h"

namespace palm {

// cli.args holds the action, USER and the action's arguments.
int DbNew(Cli& cli, Handheld& handheld);
int DbAdd(Cli& cli, Handheld& handheld);
int DbSet(Cli& cli, Handheld& handheld);
int DbDelete(Cli& cli, Handheld& handheld);

}  // namespace palm
