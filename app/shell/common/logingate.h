#pragma once

// True when a user is logged in; otherwise asks for the login window and
// returns false. Actions that need an account start with it.
bool passesLoginGate();
