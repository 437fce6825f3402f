# Option model: items, their owner, reading by name, the adapter for service units.
