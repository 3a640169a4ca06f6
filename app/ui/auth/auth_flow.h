#pragma once

#include <QString>

#include <optional>

// The steps of the e-mail code sign-in, in their order.
enum class AuthStep { email, consent, code };

// What the person did on a step.
enum class AuthEvent { submit, back, changeEmail };

// What follows an event: whether a code is to be requested now, the key of a validation
// message, and the step to show next.
struct AuthStepDecision
{
    bool request = false;
    std::optional<QString> error = std::nullopt;
    AuthStep next = AuthStep::email;

    bool operator==(const AuthStepDecision &) const = default;
};

// The facts the decision rests on; meant to be passed with designated initialisers.
struct AuthStepFacts
{
    bool askConsents = true;
    bool emailValid = false;
    AuthEvent event = AuthEvent::submit;
    bool healthAccepted = false;
    AuthStep step = AuthStep::email;
    bool termsAccepted = false;
};

// The whole transition table of the sign-in flow; no side effects.
AuthStepDecision nextAuthStep(const AuthStepFacts &facts);
