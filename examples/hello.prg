SET TALK OFF
? "Hello, world"
