// Replaced by the window units.
