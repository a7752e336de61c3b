/*
 * Hands out one state object, built on first use.
 */
#include "app/Shared.h"

SharedState& shared()
{
    static SharedState state;
    return state;
}
