// The dispatch's level data.
