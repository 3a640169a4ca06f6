#pragma once

class QWidget;

namespace kit {

// Whether the platform asks for animations to finish at once.
bool reducedMotion();

// The height a child of the motion containers takes at the width.
int childHeight(const QWidget *child, int width);

} // namespace kit
