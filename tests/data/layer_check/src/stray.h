#pragma once
// A file at src/ root: no layer holds it.
