// Replaced by the machine's rules.
