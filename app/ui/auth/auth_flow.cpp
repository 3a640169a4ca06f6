/*
 * Decides the next step from the facts alone: changing the address and going back are settled
 * first, and what remains is a submit, judged by the current step. A code is requested only on the
 * way into the code step.
 */
#include "ui/auth/auth_flow.h"

AuthStepDecision nextAuthStep(const AuthStepFacts &f)
{
    if (f.event == AuthEvent::changeEmail)
        return {false, std::nullopt, AuthStep::email};
    if (f.event == AuthEvent::back) {
        if (f.step == AuthStep::code)
            return {false, std::nullopt, f.askConsents ? AuthStep::consent : AuthStep::email};
        return {false, std::nullopt, AuthStep::email};
    }
    switch (f.step) {
    case AuthStep::email:
        if (!f.emailValid)
            return {false, QStringLiteral("invalidEmail"), AuthStep::email};
        if (f.askConsents)
            return {false, std::nullopt, AuthStep::consent};
        return {true, std::nullopt, AuthStep::code};
    case AuthStep::consent:
        if (!f.termsAccepted)
            return {false, QStringLiteral("authConsentMissingTerms"), AuthStep::consent};
        if (!f.healthAccepted)
            return {false, QStringLiteral("authConsentMissingHealth"), AuthStep::consent};
        return {true, std::nullopt, AuthStep::code};
    // A submit here stays on the step, with no new request and no message.
    case AuthStep::code:
        break;
    }
    return {false, std::nullopt, AuthStep::code};
}
