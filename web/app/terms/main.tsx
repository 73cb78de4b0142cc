// The old address of the terms of service: hand over to the current one without a history entry.
location.replace("/legal/terms");
