#pragma once

// Entry hint for the signed-out screen. ("register" is a reserved word in C++.)
enum class AuthEntry { login, registerAccount };
