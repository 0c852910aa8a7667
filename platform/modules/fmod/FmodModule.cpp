int LumoFmodPlaceholder;
